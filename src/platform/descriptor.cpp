#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

Descriptor Descriptor::Duplicate(int fd) {
    return Descriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

void Descriptor::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

}  // namespace platform
