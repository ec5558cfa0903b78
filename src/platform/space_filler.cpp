#include "platform/space_filler.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// Removes every entry of the folder held by fd but "." and ".."; a folder
// inside is not ours and makes it fail.
bool EmptyFolder(int fd, uint32_t& error) {
    const int listing = ::dup(fd);
    if (listing < 0) return FailErrno(&error);
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return FailErrno(&error);
    }
    ::rewinddir(dir);
    bool ok = true;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) {
            ok = FailErrno(&error);
        }
    }
    ::closedir(dir);
    return ok;
}

// Opens the hidden folder without following a link; -1 with errno ENOENT
// when there is none, EEXIST when the name is taken by anything but a
// folder of this user's own.
int OpenOwnHiddenFolder(int folderFd) {
    const int fd =
        ::openat(folderFd, kFillFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) errno = EEXIST;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

}  // namespace

bool IsOutOfSpace(uint32_t code) {
    return code == kErrorDiskFull || code == ErrorCodeFromErrno(EDQUOT) ||
           code == ErrorCodeFromErrno(EFBIG);
}

bool IsOutOfHandles(uint32_t code) {
    return code == ErrorCodeFromErrno(EMFILE) || code == ErrorCodeFromErrno(ENFILE);
}

SpaceFiller::~SpaceFiller() {
    Release();
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool SpaceFiller::Open(const std::string& folder, uint32_t& error) {
    error = kErrorSuccess;
    if (folderFd_ >= 0) return Fail(&error, kErrorInvalidParameter);
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return FailErrno(&error);
    return RemoveLeftover(error);
}

bool SpaceFiller::RemoveLeftover(uint32_t& error) {
    const int fd = OpenOwnHiddenFolder(folderFd_);
    if (fd < 0) return errno == ENOENT ? true : FailErrno(&error);
    const bool emptied = EmptyFolder(fd, error);
    ::close(fd);
    if (!emptied) return false;
    if (::unlinkat(folderFd_, kFillFolderName, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return FailErrno(&error);
    }
    return true;
}

FileSystemInfo SpaceFiller::FileSystem() const {
    return DescribeFileSystem(folderFd_);
}

bool SpaceFiller::Space(SpaceFigures& figures, uint32_t* error) const {
    struct statvfs info {};
    if (::fstatvfs(folderFd_, &info) != 0) return FailErrno(error);
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    figures.blockSize = info.f_bsize;
    figures.size = static_cast<uint64_t>(info.f_blocks) * unit;
    figures.free = static_cast<uint64_t>(info.f_bfree) * unit;
    figures.available = static_cast<uint64_t>(info.f_bavail) * unit;
    return true;
}

bool SpaceFiller::MakeHiddenFolder(uint32_t& error) {
    if (hiddenFd_ >= 0) return true;
    if (::mkdirat(folderFd_, kFillFolderName, 0700) != 0) return FailErrno(&error);
    hiddenFd_ = OpenOwnHiddenFolder(folderFd_);
    return hiddenFd_ >= 0 || FailErrno(&error);
}

File* SpaceFiller::NewFile(uint32_t& error) {
    error = kErrorSuccess;
    if (unnamed_ != 0) {
        int err = seams::BeforeUnnamedFile();
        const int fd =
            err != 0 ? -1
                     : ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            unnamed_ = 1;
            files_.push_back(File::FromDescriptor(fd, std::string()));
            return &files_.back();
        }
        if (err == 0) err = errno;
        // Only the first attempt tells whether the file system has them.
        const bool lacking = err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
        if (unnamed_ == 1 || !lacking) {
            FailErrno(&error, err);
            return nullptr;
        }
        unnamed_ = 0;
    }
    if (!MakeHiddenFolder(error)) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "fill-%08llu", static_cast<unsigned long long>(++made_));
    const int fd =
        ::openat(hiddenFd_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        FailErrno(&error);
        return nullptr;
    }
    files_.push_back(File::FromDescriptor(fd, std::string()));
    return &files_.back();
}

bool SpaceFiller::Sync(uint32_t* error) const {
    const int fd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FailErrno(error);
    const bool ok = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    return ok || FailErrno(error, err);
}

bool SpaceFiller::Release(uint32_t* error) {
    files_.clear();
    if (hiddenFd_ < 0) return true;
    uint32_t code = 0;
    bool ok = EmptyFolder(hiddenFd_, code);
    ::close(hiddenFd_);
    hiddenFd_ = -1;
    if (ok && ::unlinkat(folderFd_, kFillFolderName, AT_REMOVEDIR) != 0) ok = FailErrno(&code);
    return ok || Fail(error, code);
}

void RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace platform
