// The 32-bit attribute word of a directory entry, computed from lstat.
// Links are never followed: a symbolic link reports the reparse-point bit,
// never the attributes of what it points at.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t kAttrReadOnly = 0x01;       // owner write bit clear
constexpr uint32_t kAttrHidden = 0x02;         // name begins with "."
constexpr uint32_t kAttrSystem = 0x04;         // never set here
constexpr uint32_t kAttrDirectory = 0x10;      // a real directory
constexpr uint32_t kAttrArchive = 0x20;        // a regular file
constexpr uint32_t kAttrNormal = 0x80;         // none of the others applies
constexpr uint32_t kAttrReparsePoint = 0x400;  // a symbolic link
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// What an entry is, without following a symbolic link.
enum class EntryKind { kMissing, kRegular, kDirectory, kSymlink, kOther };

EntryKind KindOf(const std::string& path);

// Attribute word of an entry computed from its lstat data and its name.
uint32_t AttributesFromMode(unsigned mode, const std::string& name);

// kInvalidAttributes when the entry cannot be read; *error gets the code.
uint32_t GetFileAttributes(const std::string& path, uint32_t* error = nullptr);

// Only the read-only bit has an effect: set, it clears every write bit of the
// mode; clear, it adds the owner write bit. Other bits are accepted and
// ignored. Never follows a link (a link's own mode cannot change here, so a
// link always succeeds without change).
bool SetFileAttributes(const std::string& path, uint32_t attributes, uint32_t* error = nullptr);

// A regular file or a symbolic link; a directory, device node, FIFO or
// socket is not a file.
bool FileExists(const std::string& path);
// A real directory, not a link to one.
bool DirectoryExists(const std::string& path);

// The final name component of a path ("" for a path ending in "/").
std::string BaseName(const std::string& path);

}  // namespace platform
