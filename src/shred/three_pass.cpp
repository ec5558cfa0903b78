#include "shred/three_pass.h"

#include <algorithm>
#include <memory>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/random_pattern.h"
#include "shred/report.h"

namespace shred {
namespace {

// The pattern of pass n (0-based): zeros, ones, then the random buffer for
// every later pass. Built once per file; a random pass fills the random bytes
// it reads.
class TPassPatterns {
  public:
    explicit TPassPatterns(TRandomPattern& randomPattern)
        : zeros_(std::make_unique<TPatternBuffer>()),
          ones_(std::make_unique<TPatternBuffer>()),
          random_(randomPattern) {
        zeros_->fill(0x00);
        ones_->fill(0xFF);
    }

    const TPatternBuffer& ForPass(int pass, uint32_t startOffset, int64_t size) {
        if (pass == 0) return *zeros_;
        if (pass == 1) return *ones_;
        return random_.ForPass(startOffset, size);
    }

  private:
    std::unique_ptr<TPatternBuffer> zeros_;
    std::unique_ptr<TPatternBuffer> ones_;
    TRandomPattern& random_;
};

// Never the offset of the pass before, so the first pass never starts at 0.
uint32_t DrawStartOffset(uint32_t previousOffset) {
    uint32_t offset = 0;
    do {
        offset = platform::Random(kStartOffsetBound);
    } while (offset == previousOffset);
    return offset;
}

// Rewrites [0, size) from the pattern, the first chunk starting at
// startOffset into it. False on a failed seek or a failed or short write.
bool WritePass(platform::File& file, int64_t size, const TPatternBuffer& pattern,
               uint32_t startOffset) {
    if (!file.Seek(0)) return false;
    int64_t left = size;
    size_t offset = startOffset;
    while (left > 0) {
        const size_t length =
            static_cast<size_t>(std::min<int64_t>(kPatternBufferSize - offset, left));
        uint64_t mark = platform::GetTickCount();
        if (file.Write(pattern.data() + offset, length) != static_cast<int64_t>(length)) {
            return false;
        }
        left -= static_cast<int64_t>(length);
        offset = 0;
        PumpIfDue(mark);
    }
    return true;
}

}  // namespace

bool WipeFileStandard(const std::string& path, const TPassProgressEvent& onPass) {
    const bool ok = OverwriteFile(path, kStandardPasses, onPass);
    if (ok) platform::DeleteFile(path);
    return ok;
}

bool OverwriteFile(const std::string& path, uint8_t passes, const TPassProgressEvent& onPass) {
    if (!platform::FileExists(path)) return false;
    TRandomPattern randomPattern = TRandomPattern::Draw();
    uint32_t error = 0;
    platform::File file = platform::File::Open(path, platform::FileAccess::kReadWrite,
                                               platform::FileDisposition::kOpenExisting,
                                               platform::kFileFlagNone, error);
    if (!file.IsOpen()) throw platform::EOSError(error, "cannot open the file");
    const bool overwritten = OverwriteStream(file, randomPattern, passes, onPass);
    // A close can be the first to report a failed write-back.
    const bool closed = file.Close();
    return overwritten && closed;
}

bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer, uint8_t passes,
                     const TPassProgressEvent& onPass) {
    TRandomPattern filled(randomBuffer);
    return OverwriteStream(file, filled, passes, onPass);
}

bool OverwriteStream(platform::File& file, TRandomPattern& randomPattern, uint8_t passes,
                     const TPassProgressEvent& onPass) {
    const int32_t total = std::clamp(passes, kMinPasses, kMaxPasses);
    const int64_t size = file.Size();
    if (size < 0) return false;
    TPassPatterns patterns(randomPattern);
    uint32_t startOffset = 0;
    bool cancel = false;
    for (int32_t done = 0; done < total && !cancel;) {
        startOffset = DrawStartOffset(startOffset);
        const TPatternBuffer& pattern = patterns.ForPass(done, startOffset, size);
        if (!WritePass(file, size, pattern, startOffset)) return false;
        if (!file.Flush()) return false;
        PumpPaintMessages();
        ++done;
        Report(onPass, done, total, cancel);
    }
    return !cancel;
}

void FillRandomBuffer(TPatternBuffer& buffer) {
    for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(platform::Random(kRandomDrawBound));
}

void PumpPaintMessages() {
    platform::PumpPaintEvents();
}

void PumpIfDue(uint64_t& mark) {
    const uint64_t now = platform::GetTickCount();
    if (mark > now || now - mark >= kRepaintIntervalMs) {
        PumpPaintMessages();
        mark = now;
    }
}

}  // namespace shred
