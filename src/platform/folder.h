// Folders as the walk sees them: held by handles, entered and left only
// after proving they are the folders that were checked.
//
// Safety contract: a listed folder is held by a handle on its parent and on
// itself, opened without following a link in its last component; a
// sub-folder is entered by a handle opened without following a link, and
// only when it is on the same file system and mount as the listed folder;
// going back up proves the parent is the folder that was left; a removal
// first proves the name still names the folder that was emptied. No full
// path is ever resolved again after the walk has started, so a link swapped
// in anywhere, higher up or lower down, cannot redirect a step outside the
// listed tree.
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

    // Makes it the current directory.
    bool Enter(uint32_t* error = nullptr) const;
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

// Lists the current directory through one descriptor, "." and ".."
// included. Closed on destruction; can make its folder current again.
class FolderReader {
  public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool Open(uint32_t* error = nullptr);
    bool IsOpen() const { return dir_ != nullptr; }
    // False when there is no further entry, or when reading failed (then
    // *error is set; it stays 0 at the end of the listing).
    bool Next(FolderEntry& out, uint32_t* error = nullptr);
    // Makes the listed folder the current directory again.
    bool EnterAgain(uint32_t* error = nullptr) const;
    void Close();

  private:
    void* dir_ = nullptr;  // DIR*
};

// Enters the sub-folder name of the current directory without following a
// link, and only when it lies on the same device and mount as within (it
// is left alone with kErrorOtherFileSystem otherwise). Fills entered.
bool EnterSubFolder(const std::string& name, const FolderIdentity& within, FolderIdentity& entered,
                    uint32_t* error = nullptr);

// Goes up to the parent of the current directory, only when it is the
// folder expected (kErrorFolderMoved otherwise: the current one was moved
// elsewhere meanwhile, and nothing there is ours).
bool EnterParentFolder(const FolderIdentity& expected, uint32_t* error = nullptr);

// Removes the empty sub-folder name of the current directory, only when the
// name still names the folder expected.
bool RemoveSubFolder(const std::string& name, const FolderIdentity& expected,
                     uint32_t* error = nullptr);

// Whether the current directory holds an entry of that name with that inode.
bool SubEntryIs(const std::string& name, uint64_t inode);

// Every name in the folder held by folderFd (a plain or a path-only
// descriptor, left as it is) but "." and "..", in the file system's order;
// false with the error when it cannot be read.
bool NamesIn(int folderFd, std::vector<std::string>& names, uint32_t* error = nullptr);

}  // namespace platform
