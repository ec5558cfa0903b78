/*
 * Reads the machine's name and the effective user's id and login name, each through its own system
 * call.
 */
#include "platform/host.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string HostName() {
    char name[256] = {};
    // Passing one byte less keeps the zeroed last byte as the terminator even when the name is
    // cut.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

std::string UserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::string();
    }
    return found->pw_name;
}

uint32_t UserId() {
    return static_cast<uint32_t>(::geteuid());
}

}  // namespace platform
