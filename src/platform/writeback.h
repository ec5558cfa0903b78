// Asks the kernel to start writing a range of a file to the disk without
// waiting for it, so that a flush at the end of a long rewrite finds little
// left to do. Advisory: a failure here is not a write failure, and only the
// flush tells whether the data reached the disk.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace platform {

void StartWriteBack(const File& file, int64_t offset, int64_t length);

}  // namespace platform
