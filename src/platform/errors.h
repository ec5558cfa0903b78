// Platform error codes and the one exception type that carries them.
//
// Codes keep the numbers the rest of the program is written against:
// 2 not found, 3 path not found, 5 access denied, 18 no more files.
// Every other errno value maps to a fixed code listed in ErrorCodeFromErrno.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorBusy = 170;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorNotRegularFile = 1920;  // device node, FIFO, socket: never opened
constexpr uint32_t kErrorCantResolve = 1921;     // symbolic link where none may be followed
constexpr uint32_t kErrorEntryReplaced =
    1922;                                    // the name no longer names the entry that was checked
constexpr uint32_t kErrorNotStorage = 1923;  // on a pseudo file system (proc, sysfs, ...)
constexpr uint32_t kErrorCannotReopen = 1924;     // /proc/self/fd is not there to reopen a handle
constexpr uint32_t kErrorOtherFileSystem = 1925;  // a folder on another file system or mount
constexpr uint32_t kErrorFolderMoved = 1926;      // a folder was moved away while it was walked
constexpr uint32_t kErrorRootFolder = 1927;       // the root folder, never erased
constexpr uint32_t kErrorDotName = 1928;          // a path whose last component is "." or ".."
// Any errno without a code of its own: this bit plus the errno value.
constexpr uint32_t kErrorErrnoBase = 0x20000000;

// Maps an errno value to a platform error code (see the constants above).
uint32_t ErrorCodeFromErrno(int err);

// Human-readable text for a platform error code: what the system says of the
// errno behind it (strerror), or the layer's own words for its own codes.
// Never a code number: those are for callers that read them, not for users.
std::string ErrorText(uint32_t code);
// The errno value behind a code; 0 for the layer's own codes.
int ErrnoFromErrorCode(uint32_t code);

// An operating-system failure raised as an error: an open that failed, an
// I/O step that failed. what() is "<context>: <text>"; Code() has the code.
class EOSError : public std::runtime_error {
  public:
    EOSError(uint32_t code, const std::string& context);
    uint32_t Code() const noexcept { return code_; }

  private:
    uint32_t code_;
};

}  // namespace platform
