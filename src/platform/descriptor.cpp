/*
 * Implements the descriptor operations that need system calls: duplicating with close-on-exec,
 * closing with its errno reported, and replacing the held descriptor.
 */
#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

Descriptor Descriptor::Duplicate(int fd) {
    return Descriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

int Descriptor::Close() {
    if (fd_ < 0) return 0;
    // fd_ becomes -1 before close runs, so the destructor never closes the same number again after
    // a failed close.
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

void Descriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

}  // namespace platform
