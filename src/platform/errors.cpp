#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

uint32_t ErrorCodeFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EIO:
            return kErrorWriteFault;
        case ETXTBSY:
            return kErrorSharingViolation;
        case EEXIST:
            return kErrorFileExists;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EBUSY:
            return kErrorBusy;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case ELOOP:
            return kErrorCantResolve;
        default:
            return kErrorErrnoBase | static_cast<uint32_t>(err);
    }
}

std::string ErrorText(uint32_t code) {
    switch (code) {
        case kErrorSuccess:
            return "success";
        case kErrorFileNotFound:
            return "no such file";
        case kErrorPathNotFound:
            return "path not found";
        case kErrorAccessDenied:
            return "access denied";
        case kErrorInvalidHandle:
            return "invalid handle";
        case kErrorNotEnoughMemory:
            return "not enough memory";
        case kErrorNoMoreFiles:
            return "no more files";
        case kErrorWriteFault:
            return "input/output error";
        case kErrorReadFault:
            return "read fault";
        case kErrorSharingViolation:
            return "file in use";
        case kErrorFileExists:
            return "file exists";
        case kErrorInvalidParameter:
            return "invalid parameter";
        case kErrorDiskFull:
            return "no space left on device";
        case kErrorDirNotEmpty:
            return "directory not empty";
        case kErrorBusy:
            return "busy";
        case kErrorFilenameTooLong:
            return "name too long";
        case kErrorNotRegularFile:
            return "not a regular file";
        case kErrorCantResolve:
            return "symbolic link not followed";
        case kErrorEntryReplaced:
            return "the name was replaced by another entry meanwhile";
        case kErrorNotStorage:
            return "not a file on a storage file system";
        case kErrorCannotReopen:
            return "cannot reopen the checked file (is /proc mounted?)";
        case kErrorOtherFileSystem:
            return "on another file system (a mount point); not entered";
        case kErrorFolderMoved:
            return "the folder was moved away while it was erased";
        case kErrorRootFolder:
            return "the root folder is never erased";
        case kErrorNotProven:
            return "the volume lost the file at a rename, and what its new name names cannot be "
                   "proven to be the same file";
        case kErrorDotName:
            return "a path ending in \".\" or \"..\" is refused; name the folder itself";
        default:
            break;
    }
    if ((code & kErrorErrnoBase) != 0) {
        return std::strerror(static_cast<int>(code & ~kErrorErrnoBase));
    }
    return "error " + std::to_string(code);
}

EOSError::EOSError(uint32_t code, const std::string& context)
    : std::runtime_error(context + ": " + ErrorText(code) + " (code " + std::to_string(code) + ")"),
      code_(code) {}

}  // namespace platform
