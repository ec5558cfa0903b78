// Folders as the walk sees them: held by descriptors, opened and gone back
// to only after proving they are the folders that were checked. Nothing
// here reads or changes the process's current directory.
//
// Safety contract: a listed folder is held by a handle on its parent and on
// itself, opened without following a link in its last component; a
// sub-folder is opened relative to its parent's handle without following a
// link, and only when it is on the same file system and mount as the listed
// folder; a parent is reopened from a child's handle by ".." only when it
// proves to be the folder that was left; a removal acts relative to the
// parent's handle and first proves the name still names the folder that was
// emptied. No full path is ever resolved again after the walk has started,
// so a link swapped in anywhere, higher up or lower down, cannot redirect a
// step outside the listed tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/descriptor.h"
#include "platform/file_system.h"

namespace platform {

// Which folder a handle holds, and on which mount.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t mountId = 0;  // 0 when the kernel does not report mounts
    bool operator==(const FolderIdentity&) const = default;
};

// The folder a path names, held for a walk.
class HeldFolder {
  public:
    HeldFolder() = default;

    // Refuses, with error set: the root folder under any spelling
    // (kErrorRootFolder), a last component "." or ".." (kErrorDotName),
    // a link (kErrorCantResolve), anything but a folder (kErrorPathNotFound),
    // a folder on a pseudo file system (kErrorNotStorage). Trailing "/"s are
    // dropped first, so "link/" is a link and is not followed.
    static HeldFolder Hold(const std::string& path, uint32_t& error);

    bool IsHeld() const { return self_.IsOpen(); }
    const FolderIdentity& Identity() const { return identity_; }
    FileSystemInfo FileSystem() const;
    // The path-only handle of the folder itself, owned by this object: what
    // its entries are opened relative to.
    int Handle() const { return self_.Get(); }

    // True while its name in the held parent still names this folder.
    bool StillNamed() const;
    // Removes it from the held parent when its name still names it and it
    // is empty.
    bool Remove(uint32_t* error = nullptr);

  private:
    void Close();

    Descriptor parent_;
    Descriptor self_;
    std::string name_;
    FolderIdentity identity_;
};

// One entry of a folder listing, with what lstat said of it.
struct FolderEntry {
    std::string name;
    uint32_t attributes = 0;  // attribute word (attributes.h)
    uint64_t inode = 0;
};

// Lists the folder a handle holds through one descriptor of its own, "."
// and ".." included. Closed on destruction.
class FolderReader {
  public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Lists the folder folderFd holds (a plain or a path-only descriptor,
    // left as it is), from its start.
    bool Open(int folderFd, uint32_t* error = nullptr);
    bool IsOpen() const { return dir_ != nullptr; }
    // The listing's descriptor: a handle on the listed folder that entries
    // can be opened relative to, valid while the listing is open.
    int Handle() const;
    // False when there is no further entry, or when reading failed (then
    // *error is set; it stays 0 at the end of the listing).
    bool Next(FolderEntry& out, uint32_t* error = nullptr);
    void Close();

  private:
    void* dir_ = nullptr;  // DIR*
};

// Opens the sub-folder name of the folder parentFd holds as a path-only
// handle, without following a link, and only when it lies on the same
// device and mount as within (it is left alone with kErrorOtherFileSystem
// otherwise). Fills opened; not open on failure, with error set.
Descriptor OpenSubFolder(int parentFd, const std::string& name, const FolderIdentity& within,
                         FolderIdentity& opened, uint32_t* error = nullptr);

// Opens the parent of the folder childFd holds as a path-only handle, only
// when it is the folder expected (kErrorFolderMoved otherwise: the child
// was moved elsewhere meanwhile, and nothing there is ours).
Descriptor OpenParentFolder(int childFd, const FolderIdentity& expected, uint32_t* error = nullptr);

// Removes the empty sub-folder name of the folder parentFd holds, only when
// the name still names the folder expected.
bool RemoveSubFolder(int parentFd, const std::string& name, const FolderIdentity& expected,
                     uint32_t* error = nullptr);

// Whether the folder parentFd holds has an entry of that name with that
// inode.
bool SubEntryIs(int parentFd, const std::string& name, uint64_t inode);

// Every name in the folder held by folderFd (a plain or a path-only
// descriptor, left as it is) but "." and "..", in the file system's order;
// false with the error when it cannot be read.
bool NamesIn(int folderFd, std::vector<std::string>& names, uint32_t* error = nullptr);

}  // namespace platform
