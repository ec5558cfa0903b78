// The store file on disk, shared with other processes: opening it under an
// advisory lock, images written beside it, the recovery copy that makes a
// save in place safe against a crash, and the removal of what crashed saves
// left behind.
//
// Loads take a shared lock on the store file, saves an exclusive one, so a
// load never sees a save half done. Nothing is locked between a load and the
// save that follows it: two processes that both change one store can still
// lose one of the two changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/file_lock.h"

namespace store {

// Opens the store file and locks it, waiting at most waitMs. The file locked
// is the one the name leads to once the lock is held: a save that renamed a
// new file over it meanwhile is followed. Returns a closed File and the code
// in error on failure (kErrorSharingViolation when the wait ran out).
platform::File OpenLockedStoreFile(const std::string& name, platform::FileAccess access,
                                   platform::LockKind kind, uint32_t waitMs, uint32_t& error);

// "打开文件: <name> 出错!", the failure of a save that could not get at the file.
std::string OpenFileFailedMessage(const std::string& name);

// A new file made for an image, held locked while it is written so that no
// other save takes it for a leftover.
struct TQxImageFile {
    std::string path;
    platform::File lock;
};
// Creates "<directory><prefix>XXXXXX"; false with error when none can be made.
bool CreateImageFile(const std::string& directory, const std::string& prefix, TQxImageFile& out,
                     uint32_t& error);
// Prefix of the images written beside the store file: hidden, named after it,
// short enough that the unique part still fits in a name.
std::string ImagePrefixFor(const std::string& fileName);
// Removes files "<directory><prefix>XXXXXX" that hold nothing yet or a store
// image, unless a live save holds them: what crashed saves left behind.
void RemoveStaleImages(const std::string& directory, const std::string& prefix);

// Where the recovery copy of an open store file lives: in the user's cache
// folder, named after the file's device and inode. Empty when there is no
// cache folder (create makes it when missing).
std::string RecoveryCopyPath(const platform::File& store, bool create);

// Writes the whole of image over target from its start with positional
// writes, cuts target to the image's size and forces it to the disk. Throws
// platform::EOSError.
void WriteOver(platform::File& target, platform::File& image);

}  // namespace store
