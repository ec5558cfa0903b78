// Reads a file as the storage holds it, not as the page cache remembers it:
// the check that an overwrite reached the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/entry.h"

namespace platform {

// Gets every piece read, in order; false stops the reading.
using ReadBackSink = std::function<bool(int64_t offset, const uint8_t* data, size_t count)>;

// Reads [0, length) of the held file through a handle of its own: the
// whole blocks with O_DIRECT, the tail after its cached pages were dropped
// (where a file system takes no O_DIRECT, all of it that way). Returns the
// bytes handed to sink (fewer than length at the end of the file, or when
// sink stopped), or -1 with error set when a read failed.
int64_t ReadBack(const HeldEntry& entry, int64_t length, const ReadBackSink& sink,
                 uint32_t* error = nullptr);

}  // namespace platform
