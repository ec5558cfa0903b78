#include "platform/entry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/open_flags.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::kRegular;
    if (S_ISDIR(mode)) return EntryKind::kDirectory;
    if (S_ISLNK(mode)) return EntryKind::kSymlink;
    return EntryKind::kOther;
}

EntryStatus StatusFrom(const struct stat& st) {
    EntryStatus status;
    status.kind = KindOfMode(st.st_mode);
    status.mode = st.st_mode;
    status.links = st.st_nlink;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.size = static_cast<int64_t>(st.st_size);
    return status;
}

bool SameInode(const struct stat& st, const EntryStatus& status) {
    return st.st_dev == status.device && st.st_ino == status.inode;
}

// The handle's own path in /proc: opening or chmodding it reaches the inode
// the handle holds, whatever any name in the tree names by now.
std::string ProcPathOf(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}

int64_t ModifiedOf(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The status of a handle (heldAs: the name it was opened under) or of a
// name in a folder, as the test seam may change it. 0 or the errno value.
int StatHandle(int fd, const std::string& heldAs, struct stat& st) {
    if (::fstat(fd, &st) != 0) return errno;
    uint64_t inode = st.st_ino;
    if (const int injected = seams::AfterStatus(heldAs, true, inode); injected != 0) {
        return injected;
    }
    st.st_ino = static_cast<ino_t>(inode);
    return 0;
}

int StatName(int folder, const std::string& name, struct stat& st) {
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    uint64_t inode = st.st_ino;
    if (const int injected = seams::AfterStatus(name, false, inode); injected != 0) {
        return injected;
    }
    st.st_ino = static_cast<ino_t>(inode);
    return 0;
}

// The first block of a file is what proves a file held again after a rename
// to be the one held before, where inode numbers prove nothing.
constexpr size_t kProofBlock = 4096;

// Reads up to kProofBlock bytes from the start of the file the O_PATH handle
// fd holds; false when it cannot be read (no read permission, say).
bool ReadFirstBlock(int fd, std::string& block) {
    const Descriptor io(
        ::open(ProcPathOf(fd).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!io.IsOpen()) return false;
    block.assign(kProofBlock, '\0');
    size_t got = 0;
    bool ok = true;
    while (got < block.size()) {
        const ssize_t n =
            ::pread(io.Get(), block.data() + got, block.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    block.resize(got);
    return ok;
}

// The name's last component and the folder part before it. Trailing "/"s
// are dropped ("a/b/" names b in a); "/" alone names "." in "/".
void SplitPath(const std::string& path, std::string& directoryPart, std::string& name) {
    const auto last = path.find_last_not_of('/');
    if (last == std::string::npos) {
        directoryPart = "/";
        name = ".";
        return;
    }
    const std::string trimmed = path.substr(0, last + 1);
    directoryPart = DirectoryPartOf(trimmed);
    name = trimmed.substr(directoryPart.size());
}

Descriptor OpenParent(const std::string& directoryPart) {
    const char* folder = directoryPart.empty() ? "." : directoryPart.c_str();
    return Descriptor(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A rename within one folder that never replaces an existing entry, on any
// file system: no-replace rename where there is one, else link and unlink,
// else (FAT through FUSE, say) a plain rename after making sure the new name
// is free. That last window is harmless for the random names the shredder
// uses: they come from the operating system's secure source, so nobody can
// know a name to create it in between.
//
// sameInode tells, after a link, whether both names showed one inode: -1
// when no link was made, else 1 or 0.
int RenameWithoutReplacing(int folder, const std::string& from, const std::string& to,
                           int& sameInode) {
    sameInode = -1;
    int injected = seams::BeforeRenameStep(seams::RenameStep::kNoReplace);
    if (injected == 0 &&
        ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int err = injected != 0 ? injected : errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;

    injected = seams::BeforeRenameStep(seams::RenameStep::kLink);
    if (injected == 0 && ::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        struct stat fromStatus {
        }, toStatus{};
        if (StatName(folder, from, fromStatus) == 0 && StatName(folder, to, toStatus) == 0) {
            sameInode =
                fromStatus.st_dev == toStatus.st_dev && fromStatus.st_ino == toStatus.st_ino;
        }
        if (::unlinkat(folder, from.c_str(), 0) == 0) return 0;
        err = errno;
        ::unlinkat(folder, to.c_str(), 0);
        return err;
    }
    err = injected != 0 ? injected : errno;
    if (err != EPERM && err != ENOTSUP && err != EMLINK && err != ENOSYS) return err;

    struct stat st {};
    if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    injected = seams::BeforeRenameStep(seams::RenameStep::kPlain);
    if (injected != 0) return injected;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string DirectoryPartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void HeldEntry::Close() {
    self_.Reset();
    parent_.Reset();
}

HeldEntry HeldEntry::Hold(const std::string& path, uint32_t& error) {
    HeldEntry entry;
    error = kErrorSuccess;
    if (path.empty()) {
        error = kErrorPathNotFound;
        return entry;
    }
    SplitPath(path, entry.directoryPart_, entry.name_);
    entry.parent_ = OpenParent(entry.directoryPart_);
    if (!entry.parent_.IsOpen()) {
        // A missing folder part: nothing of that name exists either.
        error = errno == ENOENT ? kErrorPathNotFound : ErrorCodeFromErrno(errno);
        return entry;
    }
    entry.self_.Reset(
        ::openat(entry.parent_.Get(), entry.name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.self_.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        entry.Close();
        return entry;
    }
    entry.heldAs_ = entry.name_;
    if (!entry.Refresh(&error)) {
        entry.Close();
        return entry;
    }
    // "name/" names a folder: a link there would be a way into its target.
    if (path.back() == '/' && entry.Kind() != EntryKind::kDirectory) {
        error = entry.Kind() == EntryKind::kSymlink ? kErrorCantResolve : kErrorPathNotFound;
        entry.Close();
        return entry;
    }
    seams::AfterHold(path);
    return entry;
}

HeldEntry HeldEntry::HoldAt(int folderFd, const std::string& name, uint32_t& error) {
    HeldEntry entry;
    error = kErrorSuccess;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error = kErrorPathNotFound;
        return entry;
    }
    entry.parent_ = Descriptor::Duplicate(folderFd);
    if (!entry.parent_.IsOpen()) {
        error = folderFd < 0 ? kErrorInvalidHandle : ErrorCodeFromErrno(errno);
        return entry;
    }
    entry.name_ = name;
    entry.self_.Reset(::openat(entry.parent_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.self_.IsOpen()) {
        error = ErrorCodeFromErrno(errno);
        entry.Close();
        return entry;
    }
    entry.heldAs_ = name;
    if (!entry.Refresh(&error)) {
        entry.Close();
        return entry;
    }
    seams::AfterHold(name);
    return entry;
}

HeldEntry HeldEntry::Hold(const EntryAt& file, uint32_t& error) {
    return file.InFolder() ? HoldAt(file.folder, file.name, error) : Hold(file.name, error);
}

bool HeldEntry::Refresh(uint32_t* error) {
    struct stat st {};
    if (!self_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    if (const int err = StatHandle(self_.Get(), heldAs_, st); err != 0)
        return FailErrno(error, err);
    status_ = StatusFrom(st);
    // The birth time tells a file from a later one that got the same inode
    // number; where the file system keeps none it stays 0.
    struct statx sx {};
    if (::statx(self_.Get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0) {
        status_.birth =
            static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
    }
    return true;
}

uint32_t HeldEntry::Attributes() const {
    return AttributesFromMode(status_.mode, name_);
}

FileSystemInfo HeldEntry::FileSystem() const {
    return DescribeFileSystem(self_.Get());
}

bool HeldEntry::SetAttributes(uint32_t attributes, uint32_t* error) {
    // A link has no mode of its own to change here.
    if (status_.kind == EntryKind::kSymlink) return true;
    mode_t mode = status_.mode & 07777;
    if (attributes & kAttrReadOnly) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    return RestoreMode(mode, error);
}

bool HeldEntry::RestoreMode(uint32_t mode, uint32_t* error) {
    if (!self_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    if (status_.kind == EntryKind::kSymlink) return true;
    const mode_t wanted = static_cast<mode_t>(mode & 07777);
    if (wanted == (status_.mode & 07777)) return true;
    if (const int refused = seams::BeforeModeChange(Path(), wanted); refused != 0) {
        return Fail(error, ErrorCodeFromErrno(refused));
    }
    if (::fchmodat(AT_FDCWD, ProcPathOf(self_.Get()).c_str(), wanted, 0) != 0) {
        return Fail(error, errno == ENOENT ? kErrorCannotReopen : ErrorCodeFromErrno(errno));
    }
    return Refresh(error);
}

File HeldEntry::OpenForIo(FileAccess access, unsigned flags, uint32_t& error) const {
    error = kErrorSuccess;
    if (!self_.IsOpen()) {
        error = kErrorInvalidHandle;
        return File();
    }
    if (status_.kind == EntryKind::kDirectory) {
        error = kErrorAccessDenied;
        return File();
    }
    if (status_.kind != EntryKind::kRegular) {
        error = status_.kind == EntryKind::kSymlink ? kErrorCantResolve : kErrorNotRegularFile;
        return File();
    }
    // The read-only attribute refuses writes for every user, root included.
    if (access != FileAccess::kRead && (status_.mode & S_IWUSR) == 0) {
        error = kErrorAccessDenied;
        return File();
    }
    Descriptor fd(::open(ProcPathOf(self_.Get()).c_str(),
                         O_CLOEXEC | O_NOCTTY | AccessOpenFlags(access, flags)));
    if (!fd.IsOpen()) {
        error = errno == ENOENT ? kErrorCannotReopen : ErrorCodeFromErrno(errno);
        return File();
    }
    const int io = fd.Get();
    File file = File::FromDescriptor(std::move(fd), Path());
    struct stat st {};
    if (StatHandle(io, heldAs_, st) != 0 || !SameInode(st, status_) || !S_ISREG(st.st_mode)) {
        error = kErrorEntryReplaced;
        return File();
    }
    return file;
}

bool HeldEntry::StillNamed() const {
    struct stat st {};
    if (!parent_.IsOpen()) return false;
    return StatName(parent_.Get(), name_, st) == 0 && SameInode(st, status_);
}

bool HeldEntry::MayLoseHandle() {
    if (mayLoseHandle_ < 0) mayLoseHandle_ = IsFuse(self_.Get()) ? 1 : 0;
    return mayLoseHandle_ == 1;
}

HeldEntry::Fingerprint HeldEntry::TakeFingerprint() const {
    Fingerprint print;
    struct stat st {};
    if (status_.kind != EntryKind::kRegular || StatHandle(self_.Get(), heldAs_, st) != 0) {
        return print;
    }
    print.taken = true;
    print.size = static_cast<int64_t>(st.st_size);
    print.modified = ModifiedOf(st);
    print.mode = st.st_mode;
    print.contentRead = ReadFirstBlock(self_.Get(), print.firstBlock);
    return print;
}

bool HeldEntry::HoldAgain(const Fingerprint& before, uint32_t* error) {
    if (!before.taken) return Fail(error, kErrorNotProven);
    Descriptor fresh(::openat(parent_.Get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fresh.IsOpen() || StatHandle(fresh.Get(), name_, st) != 0 || !S_ISREG(st.st_mode)) {
        return Fail(error, kErrorNotProven);
    }
    bool proven = static_cast<int64_t>(st.st_size) == before.size &&
                  ModifiedOf(st) == before.modified && st.st_mode == before.mode;
    if (inodesKept_ == 1) {
        // The volume showed both names of the file as one inode at the link,
        // so its numbers name files, not names.
        proven = proven && SameInode(st, status_);
    } else {
        std::string block;
        proven = proven && before.contentRead && ReadFirstBlock(fresh.Get(), block) &&
                 block == before.firstBlock;
    }
    if (!proven) return Fail(error, kErrorNotProven);
    self_ = std::move(fresh);
    heldAs_ = name_;
    status_ = StatusFrom(st);
    return true;
}

bool HeldEntry::Rename(const std::string& newName, uint32_t* error) {
    if (!self_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    if (newName.empty()) return Fail(error, kErrorPathNotFound);
    if (!StillNamed()) return Fail(error, kErrorEntryReplaced);
    const Fingerprint before = MayLoseHandle() ? TakeFingerprint() : Fingerprint{};
    int sameInode = -1;
    if (const int err = RenameWithoutReplacing(parent_.Get(), name_, newName, sameInode);
        err != 0) {
        return FailErrno(error, err);
    }
    if (sameInode >= 0) inodesKept_ = sameInode;
    const std::string oldName = std::exchange(name_, newName);
    struct stat st {};
    if (const int lost = StatHandle(self_.Get(), heldAs_, st); lost == ENOENT || lost == ESTALE) {
        return HoldAgain(before, error);
    }
    if (StillNamed()) return true;
    // Something else took the old name between the check and the rename:
    // give it its name back and leave ours where it is.
    RenameWithoutReplacing(parent_.Get(), newName, oldName, sameInode);
    name_ = oldName;
    return Fail(error, kErrorEntryReplaced);
}

bool HeldEntry::Remove(uint32_t* error) {
    if (!self_.IsOpen()) return Fail(error, kErrorInvalidHandle);
    if (status_.kind == EntryKind::kDirectory) return Fail(error, kErrorAccessDenied);
    if (!Refresh(error)) return false;
    // The read-only attribute protects a file from deletion for every user.
    if (status_.kind != EntryKind::kSymlink && (status_.mode & S_IWUSR) == 0) {
        return Fail(error, kErrorAccessDenied);
    }
    if (!StillNamed()) return Fail(error, kErrorEntryReplaced);
    if (::unlinkat(parent_.Get(), name_.c_str(), 0) != 0) return FailErrno(error, errno);
    return true;
}

}  // namespace platform
