#include "platform/read_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// O_DIRECT wants buffer, offset and length aligned to the device's logical
// block; 4096 is a multiple of every common one.
constexpr int64_t kAlignment = 4096;
constexpr size_t kPieceSize = size_t{1} << 20;

struct FreeAligned {
    void operator()(uint8_t* data) const { std::free(data); }
};
using AlignedBuffer = std::unique_ptr<uint8_t[], FreeAligned>;

// Turns O_DIRECT off on an open descriptor and drops the cached pages of
// [from, end of file): what is read after that comes from the device. The
// flush first makes the pages clean, as only clean pages can be dropped.
void DropCachedFrom(int fd, int64_t from) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_DIRECT)) ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
    ::fdatasync(fd);
    ::posix_fadvise(fd, static_cast<off_t>(from), 0, POSIX_FADV_DONTNEED);
}

class TReader {
  public:
    TReader(File& file, uint8_t* buffer, const ReadBackSink& sink)
        : file_(file), buffer_(buffer), sink_(sink) {}

    // Reads [done_, end) in pieces; false on a failed read.
    bool ReadUpTo(int64_t end) {
        while (done_ < end && !stopped_) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(kPieceSize, end - done_));
            const int64_t n = file_.ReadAt(done_, buffer_, want);
            if (n < 0) return false;
            if (n == 0) {
                stopped_ = true;
                break;
            }
            const size_t got = static_cast<size_t>(n);
            seams::AfterReadBack(file_.Path(), done_, buffer_, got);
            stopped_ = !sink_(done_, buffer_, got);
            done_ += n;
            if (got < want) stopped_ = true;
        }
        return true;
    }
    int64_t Done() const { return done_; }
    bool Stopped() const { return stopped_; }

  private:
    File& file_;
    uint8_t* buffer_;
    const ReadBackSink& sink_;
    int64_t done_ = 0;
    bool stopped_ = false;
};

}  // namespace

int64_t ReadBack(const HeldEntry& entry, int64_t length, const ReadBackSink& sink,
                 uint32_t* error) {
    uint32_t code = 0;
    File file = entry.OpenForIo(FileAccess::kRead, kFileFlagUncached, code);
    bool direct = file.IsOpen();
    // Some file systems (FUSE, older tmpfs) refuse O_DIRECT at the open.
    if (!direct) file = entry.OpenForIo(FileAccess::kRead, kFileFlagNone, code);
    if (!file.IsOpen()) {
        Fail(error, code);
        return -1;
    }
    AlignedBuffer buffer(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, kPieceSize)));
    if (!buffer) {
        Fail(error, kErrorNotEnoughMemory);
        return -1;
    }
    TReader reader(file, buffer.get(), sink);
    if (direct && !reader.ReadUpTo(length / kAlignment * kAlignment)) {
        // A device that wants another alignment: read it all through the cache, dropped.
        if (reader.Done() != 0 || file.LastError() != ErrorCodeFromErrno(EINVAL)) {
            Fail(error, file.LastError());
            return -1;
        }
    }
    if (!reader.Stopped() && reader.Done() < length) {
        DropCachedFrom(file.Descriptor(), reader.Done());
        if (!reader.ReadUpTo(length)) {
            Fail(error, file.LastError());
            return -1;
        }
    }
    return reader.Done();
}

}  // namespace platform
