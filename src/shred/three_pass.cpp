#include "shred/three_pass.h"

#include <algorithm>
#include <memory>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/random_pattern.h"
#include "shred/report.h"
#include "shred/target.h"
#include "shred/verify.h"

namespace shred {
namespace {

// The fixed patterns of the first two passes, made once for the process.
const TPatternBuffer& FilledWith(uint8_t byte) {
    static const auto make = [](uint8_t value) {
        auto buffer = std::make_unique<TPatternBuffer>();
        buffer->fill(value);
        return buffer;
    };
    static const std::unique_ptr<TPatternBuffer> zeros = make(0x00);
    static const std::unique_ptr<TPatternBuffer> ones = make(0xFF);
    return byte == 0x00 ? *zeros : *ones;
}

// The pattern of pass n (0-based): zeros, ones, then the random buffer for
// every later pass; a random pass fills the random bytes it reads. Keeps
// what the last pass wrote where, for a read-back (written may be null).
class TPassPatterns {
  public:
    TPassPatterns(TRandomPattern& randomPattern, TPatternContent* written)
        : random_(randomPattern), written_(written) {}

    const TPatternBuffer& ForPass(int pass, uint32_t startOffset, int64_t size) {
        if (pass == 0) return FilledWith(0x00);
        if (pass == 1) return FilledWith(0xFF);
        return random_.ForPass(startOffset, size);
    }
    void Wrote(int32_t pass, int32_t total, int64_t from, int64_t to, const TPatternBuffer& pattern,
               uint32_t startOffset) {
        if (written_ && pass == total - 1) written_->Add(from, to, pattern, startOffset);
    }

  private:
    TRandomPattern& random_;
    TPatternContent* written_;
};

// Never the offset of the pass before, so the first pass never starts at 0.
uint32_t DrawStartOffset(uint32_t previousOffset) {
    uint32_t offset = 0;
    do {
        offset = platform::Random(kStartOffsetBound);
    } while (offset == previousOffset);
    return offset;
}

// Rewrites [from, to) from the pattern of pass, the first chunk starting at
// startOffset into it, and flushes it. A stop request is honoured before
// every chunk. False on a failed seek, write or flush, or a stop; target
// (may be null) then hears why.
bool WritePass(platform::File& file, int64_t from, int64_t to, TPassPatterns& patterns,
               int32_t pass, int32_t total, uint32_t startOffset, TTarget* target) {
    const TPatternBuffer& pattern = patterns.ForPass(pass, startOffset, to - from);
    bool written = file.Seek(from);
    int64_t left = to - from;
    size_t offset = startOffset;
    while (written && left > 0) {
        if (target && target->StopRequested()) {
            target->Stopped("during pass " + std::to_string(pass + 1) + " of " +
                            std::to_string(total) +
                            "; the file is left in place, partly overwritten");
            return false;
        }
        const size_t length =
            static_cast<size_t>(std::min<int64_t>(kPatternBufferSize - offset, left));
        uint64_t mark = platform::GetTickCount();
        written = file.Write(pattern.data() + offset, length) == static_cast<int64_t>(length);
        left -= static_cast<int64_t>(length);
        offset = 0;
        // Growth (from > 0) is not part of the pass the caller counts.
        if (written && target && from == 0) target->Wrote(pass + 1, total, to - left, to);
        PumpIfDue(mark);
    }
    if (written && file.Flush()) {
        patterns.Wrote(pass, total, from, to, pattern, startOffset);
        return true;
    }
    if (target) target->NotErased("cannot overwrite the file", file.LastError());
    return false;
}

// Whatever a writer appended while the passes ran gets the same passes (from
// the start of each pattern) before the file may be deleted, a few rounds at
// the most: a file that keeps growing is not reported erased.
constexpr int kGrowthRounds = 3;

bool OverwriteGrowth(platform::File& file, int64_t size, TPassPatterns& patterns, int32_t total,
                     TTarget* target) {
    for (int round = 0; round <= kGrowthRounds; ++round) {
        const int64_t now = file.Size();
        if (now < 0) {
            if (target) target->NotErased("cannot read the file size", file.LastError());
            return false;
        }
        if (now <= size) return true;
        if (round == kGrowthRounds) break;
        for (int32_t pass = 0; pass < total; ++pass) {
            if (!WritePass(file, size, now, patterns, pass, total, 0, target)) return false;
        }
        size = now;
    }
    if (target) target->NotErased("the file kept growing while it was overwritten; not erased");
    return false;
}

// The passes over [0, size), then the same passes over whatever was
// appended meanwhile. False when a pass failed, was stopped or cancelled,
// or when the file kept growing; target (may be null) hears why.
bool RunPasses(platform::File& file, TRandomPattern& randomPattern, uint8_t passes,
               const TPassProgressEvent& onPass, TTarget* target,
               TPatternContent* written = nullptr) {
    const int32_t total = std::clamp(passes, kMinPasses, kMaxPasses);
    const int64_t size = file.Size();
    if (size < 0) return false;
    TPassPatterns patterns(randomPattern, written);
    uint32_t startOffset = 0;
    bool cancel = false;
    for (int32_t done = 0; done < total && !cancel;) {
        startOffset = DrawStartOffset(startOffset);
        if (!WritePass(file, 0, size, patterns, done, total, startOffset, target)) return false;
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

// The passes over a held file. Raises when it cannot be opened; a read-only
// file is refused with a report that says why (Standard leaves modes alone).
bool OverwriteHeld(TTarget& target, uint8_t passes, const TPassProgressEvent& onPass) {
    TRandomPattern randomPattern = TRandomPattern::Draw();
    uint32_t error = 0;
    platform::File file =
        target.Entry().OpenForIo(platform::FileAccess::kReadWrite, platform::kFileFlagNone, error);
    if (!file.IsOpen()) {
        if ((target.Entry().Attributes() & platform::kAttrReadOnly) != 0) {
            target.NotErased(kReadOnlyUnderStandard);
        }
        throw platform::EOSError(error, "cannot open the file");
    }
    target.MapBeforeOverwrite(file);
    TPatternContent written;
    const bool overwritten = RunPasses(file, randomPattern, passes, onPass, &target, &written);
    if (overwritten) target.CheckOverwritePlace(file);
    // A close can be the first to report a failed write-back.
    if (!file.Close()) {
        if (overwritten) target.NotErased("cannot write the file", file.LastError());
        return false;
    }
    return overwritten && target.VerifyWritten(written);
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
    TRandomPattern filled(randomBuffer);
    return RunPasses(file, filled, passes, onPass, nullptr);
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
