#include "shred/three_pass.h"

#include <algorithm>
#include <memory>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/report.h"
#include "shred/target.h"

namespace shred {
namespace {

// The pattern of pass n (0-based): zeros, ones, then the random buffer for
// every later pass. Built once per file.
class TPassPatterns {
  public:
    explicit TPassPatterns(const TPatternBuffer& randomBuffer)
        : zeros_(std::make_unique<TPatternBuffer>()),
          ones_(std::make_unique<TPatternBuffer>()),
          random_(randomBuffer) {
        zeros_->fill(0x00);
        ones_->fill(0xFF);
    }

    const TPatternBuffer& ForPass(int pass) const {
        if (pass == 0) return *zeros_;
        if (pass == 1) return *ones_;
        return random_;
    }

  private:
    std::unique_ptr<TPatternBuffer> zeros_;
    std::unique_ptr<TPatternBuffer> ones_;
    const TPatternBuffer& random_;
};

// Never the offset of the pass before, so the first pass never starts at 0.
uint32_t DrawStartOffset(uint32_t previousOffset) {
    uint32_t offset = 0;
    do {
        offset = platform::Random(kStartOffsetBound);
    } while (offset == previousOffset);
    return offset;
}

enum class TPassEnd { kWritten, kFailed, kStopped };

// Rewrites [from, to) from the pattern, the first chunk starting at
// startOffset into it. Fails on a failed seek or a failed or short write;
// a stop request is honoured before every chunk.
TPassEnd WritePass(platform::File& file, int64_t from, int64_t to, const TPatternBuffer& pattern,
                   uint32_t startOffset, const TTarget* target) {
    if (!file.Seek(from)) return TPassEnd::kFailed;
    int64_t left = to - from;
    size_t offset = startOffset;
    while (left > 0) {
        if (target && target->StopRequested()) return TPassEnd::kStopped;
        const size_t length =
            static_cast<size_t>(std::min<int64_t>(kPatternBufferSize - offset, left));
        uint64_t mark = platform::GetTickCount();
        if (file.Write(pattern.data() + offset, length) != static_cast<int64_t>(length)) {
            return TPassEnd::kFailed;
        }
        left -= static_cast<int64_t>(length);
        offset = 0;
        PumpIfDue(mark);
    }
    return TPassEnd::kWritten;
}

std::string HowFar(int32_t pass, int32_t total) {
    return "during pass " + std::to_string(pass) + " of " + std::to_string(total) +
           "; the file is left in place, partly overwritten";
}

// Whatever a writer appended while the passes ran gets the same passes (from
// the start of each pattern) before the file may be deleted, a few rounds at
// the most: a file that keeps growing is not reported erased.
constexpr int kGrowthRounds = 3;

bool OverwriteGrowth(platform::File& file, int64_t size, const TPassPatterns& patterns,
                     int32_t total, TTarget* target) {
    for (int round = 0; round <= kGrowthRounds; ++round) {
        const int64_t now = file.Size();
        if (now < 0) {
            if (target) target->NotErased("cannot read the file size", file.LastError());
            return false;
        }
        if (now <= size) return true;
        if (round == kGrowthRounds) break;
        for (int32_t pass = 0; pass < total; ++pass) {
            const TPassEnd end = WritePass(file, size, now, patterns.ForPass(pass), 0, target);
            if (end == TPassEnd::kStopped) {
                target->Stopped(HowFar(pass + 1, total));
                return false;
            }
            if (end == TPassEnd::kFailed || !file.Flush()) {
                if (target) target->NotErased("cannot overwrite the file", file.LastError());
                return false;
            }
        }
        size = now;
    }
    if (target) target->NotErased("the file kept growing while it was overwritten; not erased");
    return false;
}

// The passes over [0, size), then the same passes over whatever was
// appended meanwhile. False when a pass failed, was stopped or cancelled,
// or when the file kept growing; target (may be null) hears why.
bool RunPasses(platform::File& file, const TPatternBuffer& randomBuffer, uint8_t passes,
               const TPassProgressEvent& onPass, TTarget* target) {
    const int32_t total = std::clamp(passes, kMinPasses, kMaxPasses);
    int64_t size = file.Size();
    if (size < 0) return false;
    const TPassPatterns patterns(randomBuffer);
    uint32_t startOffset = 0;
    bool cancel = false;
    for (int32_t done = 0; done < total && !cancel;) {
        startOffset = DrawStartOffset(startOffset);
        const TPassEnd end = WritePass(file, 0, size, patterns.ForPass(done), startOffset, target);
        if (end == TPassEnd::kStopped) {
            target->Stopped(HowFar(done + 1, total));
            return false;
        }
        if (end == TPassEnd::kFailed || !file.Flush()) {
            if (target) target->NotErased("cannot overwrite the file", file.LastError());
            return false;
        }
        PumpPaintMessages();
        ++done;
        Report(onPass, done, total, cancel);
    }
    if (cancel) {
        if (target) target->NotErased("cancelled; the file is left in place, partly overwritten");
        return false;
    }
    return OverwriteGrowth(file, size, patterns, total, target);
}

// The passes over a held file. Raises when it cannot be opened.
bool OverwriteHeld(TTarget& target, uint8_t passes, const TPassProgressEvent& onPass) {
    auto randomBuffer = std::make_unique<TPatternBuffer>();
    FillRandomBuffer(*randomBuffer);
    uint32_t error = 0;
    platform::File file =
        target.Entry().OpenForIo(platform::FileAccess::kReadWrite, platform::kFileFlagNone, error);
    if (!file.IsOpen()) throw platform::EOSError(error, "cannot open the file");
    const bool overwritten = RunPasses(file, *randomBuffer, passes, onPass, &target);
    // A close can be the first to report a failed write-back.
    if (!file.Close()) {
        if (overwritten) target.NotErased("cannot write the file", file.LastError());
        return false;
    }
    return overwritten;
}

}  // namespace

bool WipeStandard(TTarget& target, const TPassProgressEvent& onPass) {
    const bool ok = OverwriteHeld(target, kStandardPasses, onPass);
    if (ok) target.RemoveDestroyed("overwritten");
    return ok;
}

bool WipeFileStandard(const std::string& path, const TPassProgressEvent& onPass) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return WipeStandard(target, onPass);
}

bool OverwriteFile(const std::string& path, uint8_t passes, const TPassProgressEvent& onPass) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return OverwriteHeld(target, passes, onPass);
}

bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer, uint8_t passes,
                     const TPassProgressEvent& onPass) {
    return RunPasses(file, randomBuffer, passes, onPass, nullptr);
}

void FillRandomBuffer(TPatternBuffer& buffer) {
    for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(platform::Random(1024));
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
