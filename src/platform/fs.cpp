/*
 * Deletes one non-folder entry by name, and makes a relative path absolute by prefixing the
 * current directory.
 */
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

bool DeleteFile(const std::string& path, uint32_t* error) {
    struct stat st {};
    if (path.empty()) return Fail(error, kErrorPathNotFound);
    if (::lstat(path.c_str(), &st) != 0) return FailErrno(error);
    // A folder is refused with access denied instead of being removed.
    if (S_ISDIR(st.st_mode)) return Fail(error, kErrorAccessDenied);
    // The read-only attribute protects a file from deletion for every user.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Fail(error, kErrorAccessDenied);
    if (::unlink(path.c_str()) != 0) return FailErrno(error);
    return true;
}

std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    // For current directory "/home/u" and "a/b" the result is "/home/u/a/b"; a base already ending
    // in '/' gets no second one.
    std::string base = GetCurrentDirectory();
    if (base.empty() || base.back() != '/') base += '/';
    return base + path;
}

}  // namespace platform
