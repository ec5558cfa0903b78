/*
 * Reads the current directory, doubling the buffer from PATH_MAX while getcwd reports ERANGE; any
 * other error yields an empty string.
 */
#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace platform {

std::string GetCurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

}  // namespace platform
