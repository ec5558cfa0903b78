#include "platform/fs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/fail.h"

namespace platform {

namespace {

// rename that refuses to replace, for file systems without RENAME_NOREPLACE.
bool MoveByLink(const std::string& from, const std::string& to, uint32_t* error) {
    if (::link(from.c_str(), to.c_str()) != 0) return FailErrno(error);
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return FailErrno(error);
    }
    return true;
}

}  // namespace

bool DeleteFile(const std::string& path, uint32_t* error) {
    struct stat st {};
    if (path.empty()) return Fail(error, kErrorPathNotFound);
    if (::lstat(path.c_str(), &st) != 0) return FailErrno(error);
    if (S_ISDIR(st.st_mode)) return Fail(error, kErrorAccessDenied);
    // The read-only attribute protects a file from deletion for every user.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Fail(error, kErrorAccessDenied);
    if (::unlink(path.c_str()) != 0) return FailErrno(error);
    return true;
}

bool MoveFile(const std::string& from, const std::string& to, uint32_t* error) {
    if (from.empty() || to.empty()) return Fail(error, kErrorPathNotFound);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            return MoveByLink(from, to, error);
        }
    }
    return FailErrno(error);
}

uint32_t FindFile(const std::string& path, uint32_t attributeMask, FindData& out) {
    struct stat st {};
    if (path.empty()) return kErrorPathNotFound;
    if (::lstat(path.c_str(), &st) != 0) return ErrorCodeFromErrno(errno);
    if (S_ISDIR(st.st_mode) && (attributeMask & kAttrDirectory) == 0) return kErrorNoMoreFiles;
    out.name = BaseName(path);
    out.attributes = AttributesFromMode(st.st_mode, out.name);
    out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return kErrorSuccess;
}

std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string base = GetCurrentDirectory();
    if (base.empty() || base.back() != '/') base += '/';
    return base + path;
}

}  // namespace platform
