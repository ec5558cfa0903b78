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

DirectorySearch::~DirectorySearch() {
    Close();
}

bool DirectorySearch::Start(uint32_t* error) {
    Close();
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return Fail(error, ErrorCodeFromErrno(errno));
    dir_ = dir;
    return true;
}

bool DirectorySearch::Next(FindData& out) {
    if (dir_ == nullptr) return false;
    DIR* dir = static_cast<DIR*>(dir_);
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return false;
    out.name = entry->d_name;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        out.attributes = AttributesFromMode(st.st_mode, out.name);
        out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    } else {
        // Vanished since it was listed: report it as a plain entry; whatever
        // is done with it next fails on its own.
        out.attributes = kAttrNormal;
        out.size = 0;
    }
    return true;
}

void DirectorySearch::Close() {
    if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
    dir_ = nullptr;
}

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

bool EnterDirectoryNoFollow(const std::string& name, uint32_t* error) {
    if (name.empty()) return Fail(error, kErrorPathNotFound);
    seams::BeforeEnterDirectory(name);
    const int fd = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link in place of the folder: O_NOFOLLOW reports ELOOP or ENOTDIR.
        return Fail(error, ErrorCodeFromErrno(errno));
    }
    const int result = ::fchdir(fd);
    const int saved = errno;
    ::close(fd);
    if (result != 0) return Fail(error, ErrorCodeFromErrno(saved));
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
