// The open(2) flags of an access and the File flags. Internal to the
// platform layer.
#pragma once

#include <fcntl.h>

#include "platform/file.h"

namespace platform {

inline int AccessOpenFlags(FileAccess access, unsigned flags) {
    int result = 0;
    switch (access) {
        case FileAccess::kRead:
            result = O_RDONLY;
            break;
        case FileAccess::kWrite:
            result = O_WRONLY;
            break;
        case FileAccess::kReadWrite:
            result = O_RDWR;
            break;
    }
    if (flags & kFileFlagWriteThrough) result |= O_DSYNC;
    if (flags & kFileFlagUncached) result |= O_DIRECT;
    return result;
}

}  // namespace platform
