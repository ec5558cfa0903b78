// The store file on disk, shared with other processes and possibly sitting
// in a folder that others can write: where it is, opening it under an
// advisory lock, images written beside it, the recovery copy that makes a
// save in place safe against a crash, and the removal of what crashed saves
// left behind.
//
// Every step acts on the store's folder through a held handle and on files
// through their descriptors (platform/replace_file.h): a name swapped for a
// link, a FIFO or another file between two steps redirects none of them.
//
// Loads take a shared lock on the store file, saves an exclusive one, so a
// load never sees a save half done. Nothing is locked between a load and the
// save that follows it: two processes that both change one store can still
// lose one of the two changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/replace_file.h"
#include "store/qx_stream.h"

namespace store {

// Where a store file is: its folder, held, and its name in it.
struct TQxStorePlace {
    platform::FileFolder folder;
    std::string name;
    std::string Path() const { return folder.Path() + name; }
};

// Holds the folder of fileName. A last component that is a symbolic link is
// followed (at most eight times) only where the link sits in a trusted
// folder (owned by the running user or by root, writable by its owner
// alone): a link there was made on purpose. In any other folder it is
// refused with kErrorCantResolve, and cause says why.
bool FindStorePlace(const std::string& fileName, TQxStorePlace& place, uint32_t& error,
                    std::string& cause);

// Opens the store file and locks it, waiting at most waitMs. The file locked
// is the one the name leads to once the lock is held: a save that renamed a
// new file over it meanwhile is followed. Returns a closed File and the code
// in error on failure (kErrorSharingViolation when the wait ran out).
platform::File OpenLockedStoreFile(const TQxStorePlace& place, platform::FileAccess access,
                                   platform::LockKind kind, uint32_t waitMs, uint32_t& error);

// "打开文件: <name> 出错!", the failure of a save that could not get at the file.
std::string OpenFileFailedMessage(const std::string& name);

// A new file (mode 0600, never through a link) for an image in folder, held
// locked while it is written so that no other save takes it for a leftover.
bool CreateImageFile(const platform::FileFolder& folder, const std::string& prefix,
                     std::string& name, platform::File& file, uint32_t& error);
// Prefix of the images written beside the store file: hidden, named after it,
// short enough that the unique part still fits in a name.
std::string ImagePrefixFor(const std::string& fileName);
// Removes this user's files "<prefix>XXXXXX" in folder that hold nothing yet
// or a store image, unless a live save holds them: what crashed saves left.
void RemoveStaleImages(const platform::FileFolder& folder, const std::string& prefix);

// A stream over an open file from byte base on. A failed read or write
// throws platform::EOSError with step as its context.
class TQxFileStream : public TQxStream {
  public:
    TQxFileStream(platform::File& file, int64_t base, std::string step);
    int32_t GetSize() const override { return size_; }
    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int origin) override;

  private:
    platform::File& file_;
    int64_t base_;
    std::string step_;
    int32_t size_ = 0;
    int32_t position_ = 0;
};

// Recovery copy: Magic (16) | Device (8) | Inode (8) | ImageSize (8)
//                | ImageDigest, SHA-256 (32) | Image (ImageSize)
constexpr char kCopyMagic[] = "RivuvaStoreCopy";  // 15 letters and a zero
constexpr int kCopyMagicSize = 16;
constexpr int kCopyHeaderSize = kCopyMagicSize + 8 + 8 + 8 + 32;

// The name of the recovery copy of a store file.
std::string CopyNameFor(const platform::FileFacts& store);

// Holds the folder for recovery copies, private to the running user (see
// platform::PrivateFolderPlaces): owned by them, mode 0700, every folder
// below the starting one theirs, checked on the held handles. With create,
// missing folders are made where the running user may make them. A place
// that is not private is passed over; a file named copyName found there
// gets a line in notes. False, with why, when no place will do.
bool HoldPrivateFolder(bool create, const std::string& copyName, platform::FileFolder& out,
                       std::vector<std::string>& notes, std::string& why);

// Writes a recovery copy of store into copy: the header, then what
// writeImage writes into the stream it is given, forced to the disk.
void WriteRecoveryCopy(platform::File& copy, const platform::FileFacts& store,
                       const std::function<void(TQxStream&)>& writeImage, const std::string& step);
// Why copy may not be used to mend store; empty when it may: it belongs to
// the running user, has no other name, and its header names this store and
// the digest of the image it holds.
std::string CheckRecoveryCopy(platform::File& copy, const platform::FileFacts& store);

// Writes the bytes of source from offset from on over target from its start
// with positional writes, cuts target to their size and forces it to the
// disk. Throws platform::EOSError.
void WriteOver(platform::File& target, platform::File& source, int64_t from);

}  // namespace store
