// Single-name file-system operations.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// unlink of a non-directory (a link is removed as a name, its target stays).
// Fails with kErrorAccessDenied when the read-only attribute is set, even
// for root.
bool DeleteFile(const std::string& path, uint32_t* error = nullptr);

// The absolute form of a path against the current directory (no link
// resolution, no normalisation beyond joining).
std::string FullPath(const std::string& path);

}  // namespace platform
