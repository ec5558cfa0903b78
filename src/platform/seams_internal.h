// The layer's side of the test seams: each returns 0 when no hook is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/seams.h"

namespace platform::seams {

uint32_t BeforeWrite(const std::string& path, int64_t offset, size_t count);
uint32_t BeforeFlush(const std::string& path);
void BeforeEnterDirectory(const std::string& name);
void AfterHold(const std::string& path);
int BeforeRenameStep(RenameStep step);
void BeforeRemoveFolder(const std::string& name);

}  // namespace platform::seams
