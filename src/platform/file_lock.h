// Advisory whole-file locks between cooperating processes, and the checks
// that go with them: whether a name still leads to the file one holds open,
// and removing a file that no live process holds locked.
//
// The locks belong to the open file (flock): they end when the File closes,
// also when the process dies, so a crashed holder never blocks anyone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

enum class LockKind { kShared, kExclusive };

// Takes the lock, waiting at most waitMs for other holders to let go.
// False with kErrorSharingViolation when the wait ran out, or the code of a
// failure.
bool LockFile(const File& file, LockKind kind, uint32_t waitMs, uint32_t& error);

// Device and inode of an open file; equal ids name the same file.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// False when the file is not open.
bool IdOf(const File& file, FileId& id);
// True when path (not following a last link) names the very file that is
// open: no rename or removal replaced it since it was opened.
bool IsNamedBy(const File& file, const std::string& path);

// Removes the regular file at path unless a live process holds a lock on it;
// false when it was left (locked, not a regular file, or gone).
bool RemoveUnlockedFile(const std::string& path);

// Forces a folder's entries (a finished rename, a removal) to the disk.
void SyncDirectory(const std::string& directory);

}  // namespace platform
