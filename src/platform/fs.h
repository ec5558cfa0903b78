// Single-name file-system operations.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// unlink of a non-directory (a link is removed as a name, its target stays).
// Fails with kErrorAccessDenied when the read-only attribute is set, even
// for root.
bool DeleteFile(const std::string& path, uint32_t* error = nullptr);

// Rename that never replaces an existing target (kErrorFileExists then).
bool MoveFile(const std::string& from, const std::string& to, uint32_t* error = nullptr);

// One directory entry as a search reports it.
struct FindData {
    std::string name;     // the entry's name as the directory stores it
    uint32_t attributes;  // attribute word (attributes.h)
    uint64_t size;        // 64-bit size; 0 for anything but a regular file
};

// Mask of the seven-pass routine: read-only, hidden, system, volume, archive.
constexpr uint32_t kSearchMaskFiles = 0x2F;

// Looks up the one entry a path names, without following a link. Returns 0
// and fills out, or kErrorFileNotFound / kErrorPathNotFound when nothing has
// that name. When attributeMask lacks the directory bit, a directory gives
// kErrorNoMoreFiles.
uint32_t FindFile(const std::string& path, uint32_t attributeMask, FindData& out);

// The absolute form of a path against the current directory (no link
// resolution, no normalisation beyond joining).
std::string FullPath(const std::string& path);

}  // namespace platform
