// The process-wide current directory, read only: a caller's relative path is
// told in full against it. Nothing in the engine changes it; the walk goes
// through held folders (folder.h).
#pragma once

#include <string>

namespace platform {

std::string GetCurrentDirectory();

}  // namespace platform
