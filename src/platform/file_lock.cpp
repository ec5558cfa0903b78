/*
 * Takes advisory flock locks with a bounded, polling wait, compares open files with names by
 * device and inode, removes a file only after locking it and proving its name still leads to it,
 * and flushes a folder's entries. TryLock is the single non-blocking attempt that LockFile and
 * RemoveUnlockedFile build on.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/descriptor.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace platform {

namespace {

// Retries only when a signal interrupts the call; any other failure, including EWOULDBLOCK from a
// conflicting holder, goes back in err.
bool TryLock(int fd, LockKind kind, int& err) {
    const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            err = errno;
            return false;
        }
    }
    return true;
}

void SleepMs(uint32_t ms) {
    // Splits milliseconds into seconds and nanoseconds, 1500 ms giving 1 s and 500000000 ns; an
    // interrupted sleep resumes with the time left.
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

bool SameId(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool LockFile(const File& file, LockKind kind, uint32_t waitMs, uint32_t& error) {
    if (!file.IsOpen()) {
        error = kErrorInvalidHandle;
        return false;
    }
    // Polled rather than blocking, so that the wait has a bound; the pause
    // grows so a long wait costs little.
    const uint32_t start = GetTickCount();
    uint32_t pause = 1;
    for (;;) {
        int err = 0;
        if (TryLock(file.Descriptor(), kind, err)) return true;
        if (err != EWOULDBLOCK) {
            error = ErrorCodeFromErrno(err);
            return false;
        }
        // Unsigned subtraction gives the elapsed ticks even when the counter wraps between the two
        // readings.
        const uint32_t waited = GetTickCount() - start;
        if (waited >= waitMs) {
            error = kErrorSharingViolation;
            return false;
        }
        // Sleeps 1, 2, 4, ... ms, never more than 50 ms or what is left: with 7 of 10 ms gone and
        // pause at 8, it sleeps 3 ms.
        SleepMs(std::min({pause, waitMs - waited, uint32_t{50}}));
        pause *= 2;
    }
}

bool IdOf(const File& file, FileId& id) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0) return false;
    id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool IsNamedBy(const File& file, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return file.IsOpen() && ::fstat(file.Descriptor(), &open) == 0 &&
           ::lstat(path.c_str(), &named) == 0 && SameId(open, named);
}

bool RemoveUnlockedFile(const std::string& path) {
    uint32_t error = 0;
    File file = File::Open(path, FileAccess::kRead, FileDisposition::kOpenExisting, 0, error);
    if (!file.IsOpen()) return false;
    int err = 0;
    // Any holder, shared or exclusive, leaves the file in place; this lock ends when file closes
    // on return.
    if (!TryLock(file.Descriptor(), LockKind::kExclusive, err)) return false;
    // Held locked while it goes, so no writer can take it up meanwhile; the
    // name must still be this file, not one renamed into its place.
    return IsNamedBy(file, path) && ::unlink(path.c_str()) == 0;
}

void SyncDirectory(const std::string& directory) {
    const Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsOpen()) ::fsync(fd.Get());
}

}  // namespace platform
