/*
 * Translates between errno values and this layer's error codes, and turns a code into readable
 * text. ErrorCodeFromErrno gives each common errno a fixed code and carries any other errno as
 * kErrorErrnoBase ORed with its value. ErrnoOf reverses that for every code except
 * kErrorCantResolve. ErrorText uses the layer's own words for codes that have no errno behind
 * them, and otherwise strerror of the errno it gets back. EOSError builds its message from that
 * text.
 */
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

// ELOOP is the one errno that maps to one of the layer's own codes. An O_NOFOLLOW open gives it
// when the last component is a link.
uint32_t ErrorCodeFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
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
            // For example, EPERM (1) becomes 0x20000001. The high bit keeps such codes clear of
            // every fixed number above.
            return kErrorErrnoBase | static_cast<uint32_t>(err);
    }
}

namespace {

// The errno value behind a code of its own, so it reads as the system says it.
int ErrnoOf(uint32_t code) {
    switch (code) {
        case kErrorFileNotFound:
            return ENOENT;
        case kErrorPathNotFound:
            return ENOTDIR;
        case kErrorAccessDenied:
            return EACCES;
        case kErrorInvalidHandle:
            return EBADF;
        case kErrorNotEnoughMemory:
            return ENOMEM;
        case kErrorWriteFault:
            return EIO;
        case kErrorSharingViolation:
            return ETXTBSY;
        case kErrorFileExists:
            return EEXIST;
        case kErrorInvalidParameter:
            return EINVAL;
        case kErrorDiskFull:
            return ENOSPC;
        case kErrorDirNotEmpty:
            return ENOTEMPTY;
        case kErrorBusy:
            return EBUSY;
        case kErrorFilenameTooLong:
            return ENAMETOOLONG;
        default:
            break;
    }
    // Masking off the base bit gives back the errno, so 0x20000001 returns 1. Codes of the layer's
    // own, such as 18, 30 or 1920 upward, have no errno and yield 0.
    if ((code & kErrorErrnoBase) != 0) return static_cast<int>(code & ~kErrorErrnoBase);
    return 0;
}

}  // namespace

int ErrnoFromErrorCode(uint32_t code) {
    return ErrnoOf(code);
}

std::string ErrorText(uint32_t code) {
    switch (code) {
        case kErrorSuccess:
            return "success";
        case kErrorNoMoreFiles:
            return "no more files";
        case kErrorReadFault:
            return "read fault";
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
        case kErrorDotName:
            return "a path ending in \".\" or \"..\" is refused; name the folder itself";
        default:
            break;
    }
    // Codes with wording of their own have already returned above. kErrorFileNotFound, for
    // example, reads as ENOENT's strerror message. A code with neither an errno nor wording of its
    // own reads "unknown error".
    if (const int err = ErrnoOf(code); err != 0) return std::strerror(err);
    return "unknown error";
}

// The context comes first and the text after it, while Code() keeps the number for callers that
// branch on it.
EOSError::EOSError(uint32_t code, const std::string& context)
    : std::runtime_error(context + ": " + ErrorText(code)), code_(code) {}

}  // namespace platform
