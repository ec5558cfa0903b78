/*
 * Holds folders through descriptors and moves between them without resolving a full path again.
 * HeldFolder opens a path's parent and the folder once; every later step into a sub-folder, back
 * to a parent or removing a folder acts relative to a held descriptor and is kept only after its
 * device and inode, and for sub-folders its mount, are checked. FolderReader and NamesIn list a
 * folder on a fresh descriptor, so a path-only handle can be listed and no shared offset moves.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// Device, inode and mount of what fd holds (AT_EMPTY_PATH), or of name
// relative to fd without following a link.
bool IdentityOf(int fd, const char* name, FolderIdentity& out, bool& isFolder) {
    struct statx sx {};
    // An empty name stats fd itself; either way a final link is stat'ed as the link, so it never
    // reads as a folder.
    const int flags = (*name == '\0' ? AT_EMPTY_PATH : 0) | AT_SYMLINK_NOFOLLOW;
    if (::statx(fd, name, flags, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) return false;
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.inode = sx.stx_ino;
    // Without STATX_MNT_ID from the kernel the mount id stays 0, which matches any other 0.
    out.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    isFolder = S_ISDIR(sx.stx_mode);
    return true;
}

bool SameFolder(const FolderIdentity& a, const FolderIdentity& b) {
    // The mount id is left out, so the same folder reached through two mounts counts as one.
    return a.device == b.device && a.inode == b.inode;
}

// Opens a folder by name without following a link; a link gives
// kErrorCantResolve, whichever of ELOOP or ENOTDIR the kernel reports.
Descriptor OpenFolderNoFollow(int parent, const std::string& name, uint32_t& error) {
    Descriptor fd(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.IsOpen()) return fd;
    const int err = errno;
    struct stat st {};
    const bool isLink =
        ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    // With O_DIRECTORY and O_NOFOLLOW a link may fail as ENOTDIR instead of ELOOP, so the lstat is
    // what tells a link from a non-folder; errno was saved before it.
    error = isLink || err == ELOOP ? kErrorCantResolve : ErrorCodeFromErrno(err);
    return fd;
}

// A listing of the folder folderFd holds, on a description of its own, so
// nobody else's offset moves; nullptr with errno set on failure.
DIR* OpenListing(int folderFd) {
    // Reopened readable because a path-only descriptor cannot be listed; the fresh open also gets
    // its own offset.
    Descriptor fd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return nullptr;
    DIR* dir = ::fdopendir(fd.Get());
    if (dir == nullptr) {
        const int saved = errno;
        fd.Reset();
        errno = saved;
        return nullptr;
    }
    fd.Release();  // the listing owns it now
    return dir;
}

bool IsDotName(const std::string& name) {
    return name == "." || name == "..";
}

// Keeps folder only once check has accepted what it holds (kErrorSuccess),
// so a step never lands somewhere it did not prove. Fills identity.
template <typename Check>
Descriptor Proven(Descriptor folder, FolderIdentity& identity, uint32_t* error,
                  const Check& check) {
    bool isFolder = false;
    if (!IdentityOf(folder.Get(), "", identity, isFolder)) {
        FailErrno(error);
        return Descriptor();
    }
    // On refusal the caller gets a closed Descriptor and the one passed in is not handed back.
    if (const uint32_t refused = check(identity); refused != kErrorSuccess) {
        Fail(error, refused);
        return Descriptor();
    }
    return folder;
}

}  // namespace

void HeldFolder::Close() {
    self_.Reset();
    parent_.Reset();
}

HeldFolder HeldFolder::Hold(const std::string& path, uint32_t& error) {
    HeldFolder folder;
    error = kErrorSuccess;
    const auto last = path.find_last_not_of('/');
    // An empty path is not found; one made only of slashes, such as "///", leaves nothing but the
    // root.
    if (path.empty()) {
        error = kErrorPathNotFound;
        return folder;
    }
    if (last == std::string::npos) {
        error = kErrorRootFolder;
        return folder;
    }
    // Trailing slashes go before the split, so for "a/b/" the name is b and a link called b is not
    // followed.
    const std::string trimmed = path.substr(0, last + 1);
    const std::string directoryPart = DirectoryPartOf(trimmed);
    folder.name_ = trimmed.substr(directoryPart.size());
    if (IsDotName(folder.name_)) {
        error = kErrorDotName;
        return folder;
    }
    const char* parent = directoryPart.empty() ? "." : directoryPart.c_str();
    // Only the directory part is resolved by path, following any links in it; the last component
    // is opened below without following.
    folder.parent_.Reset(::open(parent, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.parent_.IsOpen()) {
        error = errno == ENOENT ? kErrorPathNotFound : ErrorCodeFromErrno(errno);
        return folder;
    }
    folder.self_ = OpenFolderNoFollow(folder.parent_.Get(), folder.name_, error);
    if (!folder.self_.IsOpen()) {
        folder.Close();
        return folder;
    }
    bool isFolder = false;
    FolderIdentity root;
    bool rootIsFolder = false;
    // Comparing with "/" by device and inode refuses the root whatever path reaches it.
    if (!IdentityOf(folder.self_.Get(), "", folder.identity_, isFolder) ||
        !IdentityOf(AT_FDCWD, "/", root, rootIsFolder)) {
        error = ErrorCodeFromErrno(errno);
        folder.Close();
        return folder;
    }
    if (SameFolder(folder.identity_, root)) {
        error = kErrorRootFolder;
    } else if (folder.FileSystem().fileSystemClass == FileSystemClass::kPseudo) {
        error = kErrorNotStorage;
    }
    // Every refusal also releases both handles, so a refused folder is never held.
    if (error != kErrorSuccess) folder.Close();
    return folder;
}

FileSystemInfo HeldFolder::FileSystem() const {
    return DescribeFileSystem(self_.Get());
}

bool HeldFolder::StillNamed() const {
    FolderIdentity named;
    bool isFolder = false;
    // Looks the name up again in the held parent without following a link; a link, a file or
    // another folder in its place gives false.
    return parent_.IsOpen() && IdentityOf(parent_.Get(), name_.c_str(), named, isFolder) &&
           isFolder && SameFolder(named, identity_);
}

bool HeldFolder::Remove(uint32_t* error) {
    if (!self_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    if (!StillNamed()) return Fail(error, kErrorEntryReplaced);
    // Fails with errno's code when the folder is not empty.
    if (::unlinkat(parent_.Get(), name_.c_str(), AT_REMOVEDIR) != 0) return FailErrno(error);
    return true;
}

FolderReader::~FolderReader() {
    Close();
}

bool FolderReader::Open(int folderFd, uint32_t* error) {
    Close();
    DIR* dir = OpenListing(folderFd);
    if (dir == nullptr) return FailErrno(error);
    dir_ = dir;
    return true;
}

bool FolderReader::Next(FolderEntry& out, uint32_t* error) {
    if (error) *error = kErrorSuccess;
    if (dir_ == nullptr) return false;
    DIR* dir = static_cast<DIR*>(dir_);
    for (;;) {
        // Cleared first because readdir returns null both at the end and on failure; only errno
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) return errno == 0 ? false : FailErrno(error);
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            out.name = entry->d_name;
            out.attributes = AttributesFromMode(st.st_mode, out.name);
            out.inode = st.st_ino;
            return true;
        }
        // Gone since the listing was read: there is nothing left to erase.
        if (errno == ENOENT) continue;
        // Present but not readable: whatever is done with it next fails on
        // its own and says why.
        out.name = entry->d_name;
        out.attributes = kAttrNormal;
        out.inode = entry->d_ino;
        return true;
    }
}

int FolderReader::Handle() const {
    return dir_ == nullptr ? -1 : ::dirfd(static_cast<DIR*>(dir_));
}

void FolderReader::Close() {
    if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
    dir_ = nullptr;
}

Descriptor OpenSubFolder(int parentFd, const std::string& name, const FolderIdentity& within,
                         FolderIdentity& opened, uint32_t* error) {
    // Only one real component is accepted: a '/' inside would make openat walk through several
    // folders.
    if (name.empty() || IsDotName(name) || name.find('/') != std::string::npos) {
        Fail(error, kErrorDotName);
        return Descriptor();
    }
    seams::BeforeEnterDirectory(name);
    uint32_t code = kErrorSuccess;
    Descriptor folder = OpenFolderNoFollow(parentFd, name, code);
    if (!folder.IsOpen()) {
        Fail(error, code);
        return folder;
    }
    return Proven(std::move(folder), opened, error, [&within](const FolderIdentity& found) {
        // Both device and mount id must match; where mount ids are unreported both are 0 and the
        // device alone decides.
        return found.device == within.device && found.mountId == within.mountId
                   ? kErrorSuccess
                   : kErrorOtherFileSystem;
    });
}

Descriptor OpenParentFolder(int childFd, const FolderIdentity& expected, uint32_t* error) {
    // ".." is resolved from the child's own handle, so it is wherever the child now is; the
    // identity check refuses it if the child moved.
    Descriptor parent(::openat(childFd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen()) {
        FailErrno(error);
        return parent;
    }
    FolderIdentity found;
    return Proven(std::move(parent), found, error, [&expected](const FolderIdentity& identity) {
        return SameFolder(identity, expected) ? kErrorSuccess : kErrorFolderMoved;
    });
}

bool RemoveSubFolder(int parentFd, const std::string& name, const FolderIdentity& expected,
                     uint32_t* error) {
    if (name.empty() || IsDotName(name) || name.find('/') != std::string::npos) {
        return Fail(error, kErrorDotName);
    }
    seams::BeforeRemoveFolder(name);
    FolderIdentity named;
    bool isFolder = false;
    // Checked just before unlinkat without following a link, so a link or different folder renamed
    // into name is refused, not removed.
    if (!IdentityOf(parentFd, name.c_str(), named, isFolder)) return FailErrno(error);
    if (!isFolder || !SameFolder(named, expected)) return Fail(error, kErrorEntryReplaced);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) return FailErrno(error);
    return true;
}

bool SubEntryIs(int parentFd, const std::string& name, uint64_t inode) {
    struct stat st {};
    // Only the inode is compared, not the device.
    return !name.empty() && name.find('/') == std::string::npos &&
           ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == inode;
}

bool NamesIn(int folderFd, std::vector<std::string>& names, uint32_t* error) {
    names.clear();
    // The caller's descriptor keeps its offset.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(OpenListing(folderFd), &::closedir);
    if (!dir) return FailErrno(error);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // Saved right after the loop: 0 means the listing ended, anything else is the read failure.
    const int ended = errno;
    return ended == 0 || FailErrno(error, ended);
}

}  // namespace platform
