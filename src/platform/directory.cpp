#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/seams_internal.h"

namespace platform {

std::string GetCurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool SetCurrentDirectory(const std::string& path, uint32_t* error) {
    if (path.empty()) return Fail(error, kErrorPathNotFound);
    if (::chdir(path.c_str()) != 0) return Fail(error, ErrorCodeFromErrno(errno));
    return true;
}

bool RemoveDirectory(const std::string& path, uint32_t* error) {
    if (path.empty()) return Fail(error, kErrorPathNotFound);
    if (::rmdir(path.c_str()) != 0) return Fail(error, ErrorCodeFromErrno(errno));
    return true;
}

CurrentDirectoryGuard::CurrentDirectoryGuard()
    : fd_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    Restore();
    if (fd_ >= 0) ::close(fd_);
}

bool CurrentDirectoryGuard::Restore(uint32_t* error) {
    if (fd_ < 0) return Fail(error, kErrorInvalidHandle);
    if (::fchdir(fd_) != 0) return Fail(error, ErrorCodeFromErrno(errno));
    return true;
}

}  // namespace platform
