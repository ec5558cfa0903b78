/*
 * Implements File on one owned descriptor. Open creates a new file directly, but an existing name
 * goes through HeldEntry: the entry is checked first and then reopened, never opened by its name,
 * and kCreateAlways then truncates it. Reads and writes loop over short transfers and EINTR. Every
 * failing method leaves its code in lastError_. The write and flush paths first ask a test seam,
 * which can fail the call or, for writes, pretend it succeeded.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/open_flags.h"
#include "platform/seams.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// Creates a file that does not exist yet; never opens an existing entry
// (that goes through a held entry instead). Not open, with errno EEXIST,
// when the name is taken.
Descriptor CreateNew(const std::string& path, FileAccess access, unsigned flags) {
    // With O_CREAT, O_EXCL makes the open fail with EEXIST instead of reusing a name, and a link
    // in the last component is not followed. The umask narrows 0666.
    return Descriptor(
        ::open(path.c_str(),
               O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL | AccessOpenFlags(access, flags), 0666));
}

// Gives the offset of the next partial step: offset 100 with 40 bytes already done gives 140.
off_t At(int64_t offset, size_t done) {
    return static_cast<off_t>(offset + static_cast<int64_t>(done));
}

// Repeats a partial read or write until count bytes have moved, a step moves
// nothing (end of file) or a step fails. Returns the bytes moved, or -1 when
// nothing moved before the failure.
template <typename Step>
int64_t TransferAll(size_t count, uint32_t& lastError, Step step) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = step(done);
        if (n < 0) {
            // An interrupted step is retried and counts nothing.
            if (errno == EINTR) continue;
            lastError = ErrorCodeFromErrno(errno);
            // A failure after some progress reports the bytes already moved. For example, a
            // 4096-byte write that fails after 1024 bytes returns 1024, and lastError_ holds the
            // cause.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        // A step that moves nothing ends the loop short; for a read this is end of file.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

// Any error reported by this close is lost with the object.
File::~File() {
    Close();
}

// Takes the descriptor as given and does not check its kind or whether it is open.
File File::FromDescriptor(::platform::Descriptor fd, const std::string& path) {
    File file;
    file.handle_ = std::move(fd);
    file.path_ = path;
    return file;
}

File File::Open(const std::string& path, FileAccess access, FileDisposition disposition,
                unsigned flags, uint32_t& error) {
    error = kErrorSuccess;
    if (path.empty()) {
        error = kErrorPathNotFound;
        return File();
    }
    // kOpenAlways and kCreateAlways first try to create. Only EEXIST falls through to holding the
    // existing entry; any other error ends the call.
    if (disposition != FileDisposition::kOpenExisting) {
        ::platform::Descriptor fd = CreateNew(path, access, flags);
        if (fd.IsOpen()) return FromDescriptor(std::move(fd), path);
        if (errno != EEXIST) {
            error = ErrorCodeFromErrno(errno);
            return File();
        }
    }
    // Hold and OpenForIo set error themselves, so a failure here returns their code.
    const HeldEntry entry = HeldEntry::Hold(path, error);
    if (!entry.IsHeld()) return File();
    File file = entry.OpenForIo(access, flags, error);
    // Reports then show the path the caller gave.
    if (file.IsOpen()) file.path_ = path;
    // A file created above has already returned, so only an existing file is cut to zero here, on
    // the checked inode. If the cut fails, the file is closed and its code is returned.
    if (file.IsOpen() && disposition == FileDisposition::kCreateAlways && !file.Truncate(0)) {
        error = file.lastError_;
        file.Close();
    }
    return file;
}

int64_t File::Size() const {
    struct stat st {};
    if (!handle_.IsOpen() || ::fstat(handle_.Get(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::HasName() const {
    struct stat st {};
    // A link count of zero means the open file was unlinked while it was held.
    return handle_.IsOpen() && ::fstat(handle_.Get(), &st) == 0 && st.st_nlink > 0;
}

bool File::Seek(int64_t offset) {
    if (!handle_.IsOpen() || ::lseek(handle_.Get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        // A closed handle is reported as an invalid handle rather than read from errno.
        lastError_ = !handle_.IsOpen() ? kErrorInvalidHandle : ErrorCodeFromErrno(errno);
        return false;
    }
    return true;
}

int64_t File::Position() const {
    if (!handle_.IsOpen()) return -1;
    // A failing lseek passes its -1 through.
    return static_cast<int64_t>(::lseek(handle_.Get(), 0, SEEK_CUR));
}

int64_t File::Read(void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    return TransferAll(count, lastError_, [&](size_t done) {
        return ::read(handle_.Get(), out + done, count - done);
    });
}

int64_t File::ReadAt(int64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<char*>(buffer);
    return TransferAll(count, lastError_, [&](size_t done) {
        return ::pread(handle_.Get(), out + done, count - done, At(offset, done));
    });
}

int64_t File::Write(const void* buffer, size_t count) {
    // The position is asked for only when a test hook wants it: a write
    // costs no extra system call otherwise.
    if (seams::HasWriteHook()) {
        const uint32_t seam = seams::BeforeWrite(path_, Position(), count);
        if (seam == seams::kPretendWritten) {
            // A pretended write moves the position by count, as a real write would, so later
            // writes land where they would have. No data reaches the file.
            if (::lseek(handle_.Get(), static_cast<off_t>(count), SEEK_CUR) < 0) return -1;
            return static_cast<int64_t>(count);
        }
        // Any other nonzero seam answer is a code to fail with.
        if (seam != 0) return FailWith(seam);
    }
    const auto* in = static_cast<const char*>(buffer);
    return TransferAll(count, lastError_, [&](size_t done) {
        return ::write(handle_.Get(), in + done, count - done);
    });
}

int64_t File::WriteAt(int64_t offset, const void* buffer, size_t count) {
    // The offset is already known here, so the seam is asked on every call. A pretended pwrite has
    // no position to move.
    const uint32_t seam = seams::BeforeWrite(path_, offset, count);
    if (seam == seams::kPretendWritten) return static_cast<int64_t>(count);
    if (seam != 0) return FailWith(seam);
    const auto* in = static_cast<const char*>(buffer);
    return TransferAll(count, lastError_, [&](size_t done) {
        return ::pwrite(handle_.Get(), in + done, count - done, At(offset, done));
    });
}

int64_t File::FailWith(uint32_t code) {
    lastError_ = code;
    return -1;
}

bool File::SetEnd() {
    // Cuts or extends at the current position: at position 512 in a 4096-byte file, 512 bytes
    // remain.
    const int64_t position = Position();
    return position >= 0 && Truncate(position);
}

bool File::Truncate(int64_t size) {
    if (!handle_.IsOpen() || ::ftruncate(handle_.Get(), static_cast<off_t>(size)) != 0) {
        lastError_ = !handle_.IsOpen() ? kErrorInvalidHandle : ErrorCodeFromErrno(errno);
        return false;
    }
    return true;
}

bool File::Flush() {
    if (!handle_.IsOpen()) {
        lastError_ = kErrorInvalidHandle;
        return false;
    }
    // The seam can fail a flush before fdatasync runs. fdatasync writes the data and the metadata
    // needed to read it back.
    if (const uint32_t seam = seams::BeforeFlush(path_); seam != 0) {
        lastError_ = seam;
        return false;
    }
    if (::fdatasync(handle_.Get()) != 0) {
        lastError_ = ErrorCodeFromErrno(errno);
        return false;
    }
    return true;
}

bool File::Close() {
    // failed is the errno of a failed close, or 0.
    const int failed = handle_.Close();
    if (failed != 0) lastError_ = ErrorCodeFromErrno(failed);
    return failed == 0;
}

}  // namespace platform
