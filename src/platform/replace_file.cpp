#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_lock.h"

namespace platform {

namespace {

bool Fail(uint32_t code, uint32_t* error) {
    if (error) *error = code;
    return false;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

bool ReplaceFile(const std::string& source, const std::string& target, uint32_t* error) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return Fail(kErrorCantResolve, error);
        if (!S_ISREG(st.st_mode)) return Fail(kErrorAccessDenied, error);
        // Ownership can only be kept by a privileged process; others keep
        // their own, as any rewrite by them would.
        if (::chown(source.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM) {
            return Fail(ErrorCodeFromErrno(errno), error);
        }
        if (::chmod(source.c_str(), st.st_mode & 07777) != 0) {
            return Fail(ErrorCodeFromErrno(errno), error);
        }
    } else if (errno == ENOENT) {
        // A new file gets the mode a plain create would give it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(source.c_str(), 0666 & ~mask) != 0)
            return Fail(ErrorCodeFromErrno(errno), error);
    } else {
        return Fail(ErrorCodeFromErrno(errno), error);
    }
    if (::rename(source.c_str(), target.c_str()) != 0)
        return Fail(ErrorCodeFromErrno(errno), error);
    // A failure here loses nothing already visible, so it is not reported.
    SyncDirectory(DirectoryOf(target));
    return true;
}

}  // namespace platform
