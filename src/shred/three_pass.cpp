#include "shred/three_pass.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/runtime.h"
#include "shred/methods.h"
#include "shred/random_pattern.h"
#include "shred/report.h"
#include "shred/target.h"
#include "shred/verify.h"

namespace shred {
namespace {

// The buffer of a pattern pass: the pattern repeated up to the largest
// multiple of its length that fits, so that wrapping round keeps its
// rhythm. Only the bytes a pass reads are made, and made once per file.
class TRepeatedPattern {
  public:
    explicit TRepeatedPattern(const TOverwritePass& pass)
        : pass_(pass),
          span_(kPatternBufferSize - kPatternBufferSize % pass.length),
          bytes_(std::make_unique_for_overwrite<TPatternBuffer>()) {}

    const TOverwritePass& Pass() const { return pass_; }
    size_t Span() const { return span_; }
    const TPatternBuffer& Bytes() const { return *bytes_; }

    // Makes what a pass over size bytes reads: from startOffset to the end
    // of the span (or size bytes), then from 0.
    void ForPass(uint32_t startOffset, int64_t size) {
        if (size <= 0) return;
        const auto first = static_cast<size_t>(std::min<int64_t>(size, span_ - startOffset));
        Make(startOffset, startOffset + first);
        const int64_t rest = size - static_cast<int64_t>(first);
        if (rest > 0) Make(0, static_cast<size_t>(std::min<int64_t>(rest, span_)));
    }

  private:
    // Keeps [made_, madeEnd_) made; a request beyond it makes what lies
    // between too, which costs at most one buffer per file.
    void Make(size_t begin, size_t end) {
        if (made_ == madeEnd_) {
            Compute(begin, end);
            made_ = begin;
            madeEnd_ = end;
            return;
        }
        if (begin < made_) Compute(begin, made_);
        if (end > madeEnd_) Compute(madeEnd_, end);
        made_ = std::min(made_, begin);
        madeEnd_ = std::max(madeEnd_, end);
    }
    void Compute(size_t begin, size_t end) {
        if (pass_.length == 1) {
            std::fill(bytes_->begin() + static_cast<ptrdiff_t>(begin),
                      bytes_->begin() + static_cast<ptrdiff_t>(end), pass_.bytes[0]);
            return;
        }
        for (size_t i = begin; i < end; ++i) (*bytes_)[i] = pass_.bytes[i % pass_.length];
    }

    TOverwritePass pass_;
    size_t span_;
    std::unique_ptr<TPatternBuffer> bytes_;
    size_t made_ = 0;
    size_t madeEnd_ = 0;
};

// What one pass writes from: a buffer, wrapping round at span.
struct TPassSource {
    const TPatternBuffer* bytes;
    size_t span;
};

// The source of every pass of a schedule: a pattern pass its pattern's
// buffer (one per distinct pattern), a random pass the file's random buffer.
// Keeps what the last pass wrote where, for a read-back (written may be
// null).
class TPassPatterns {
  public:
    TPassPatterns(TPassSchedule schedule, TRandomPattern& randomPattern, TPatternContent* written)
        : schedule_(schedule), random_(randomPattern), written_(written) {}

    int32_t Total() const { return static_cast<int32_t>(schedule_.size()); }

    TPassSource ForPass(int32_t pass, uint32_t startOffset, int64_t size) {
        const TOverwritePass& wanted = schedule_[static_cast<size_t>(pass)];
        if (wanted.kind == TOverwritePass::TKind::kRandom) {
            return {&random_.ForPass(startOffset, size), kPatternBufferSize};
        }
        TRepeatedPattern& pattern = PatternFor(wanted);
        pattern.ForPass(startOffset, size);
        return {&pattern.Bytes(), pattern.Span()};
    }
    void Wrote(int32_t pass, int64_t from, int64_t to, const TPassSource& source,
               uint32_t startOffset) {
        if (written_ && pass == Total() - 1) {
            written_->Add(from, to, *source.bytes, source.span, startOffset);
        }
    }

  private:
    TRepeatedPattern& PatternFor(const TOverwritePass& pass) {
        for (TRepeatedPattern& pattern : patterns_) {
            if (pattern.Pass() == pass) return pattern;
        }
        return patterns_.emplace_back(pass);
    }

    TPassSchedule schedule_;
    TRandomPattern& random_;
    TPatternContent* written_;
    // A deque keeps every buffer where it is while more are added.
    std::deque<TRepeatedPattern> patterns_;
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
               int32_t pass, uint32_t startOffset, TTarget* target) {
    const int32_t total = patterns.Total();
    const TPassSource source = patterns.ForPass(pass, startOffset, to - from);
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
        const size_t length = static_cast<size_t>(std::min<int64_t>(source.span - offset, left));
        uint64_t mark = platform::GetTickCount();
        written = file.Write(source.bytes->data() + offset, length) == static_cast<int64_t>(length);
        left -= static_cast<int64_t>(length);
        offset = 0;
        // Growth (from > 0) is not part of the pass the caller counts.
        if (written && target && from == 0) target->Wrote(pass + 1, total, to - left, to);
        PumpIfDue(mark);
    }
    if (written && file.Flush()) {
        patterns.Wrote(pass, from, to, source, startOffset);
        return true;
    }
    if (target) target->NotErased("cannot overwrite the file", file.LastError());
    return false;
}

// Whatever a writer appended while the passes ran gets the same passes (from
// the start of each pattern) before the file may be deleted, a few rounds at
// the most: a file that keeps growing is not reported erased.
constexpr int kGrowthRounds = 3;

bool OverwriteGrowth(platform::File& file, int64_t size, TPassPatterns& patterns, TTarget* target) {
    for (int round = 0; round <= kGrowthRounds; ++round) {
        const int64_t now = file.Size();
        if (now < 0) {
            if (target) target->NotErased("cannot read the file size", file.LastError());
            return false;
        }
        if (now <= size) return true;
        if (round == kGrowthRounds) break;
        for (int32_t pass = 0; pass < patterns.Total(); ++pass) {
            if (!WritePass(file, size, now, patterns, pass, 0, target)) return false;
        }
        size = now;
    }
    if (target) target->NotErased("the file kept growing while it was overwritten; not erased");
    return false;
}

// The passes over [0, size), then the same passes over whatever was
// appended meanwhile. False when a pass failed, was stopped or cancelled,
// or when the file kept growing; target (may be null) hears why.
bool RunPasses(platform::File& file, TRandomPattern& randomPattern, TPassSchedule schedule,
               const TPassProgressEvent& onPass, TTarget* target,
               TPatternContent* written = nullptr) {
    // No pass would leave the content as it was.
    if (schedule.empty()) {
        if (target) target->NotErased("the method has no passes to write");
        return false;
    }
    const int64_t size = file.Size();
    if (size < 0) return false;
    TPassPatterns patterns(schedule, randomPattern, written);
    const int32_t total = patterns.Total();
    uint32_t startOffset = 0;
    bool cancel = false;
    for (int32_t done = 0; done < total && !cancel;) {
        startOffset = DrawStartOffset(startOffset);
        if (!WritePass(file, 0, size, patterns, done, startOffset, target)) return false;
        PumpPaintMessages();
        ++done;
        Report(onPass, done, total, cancel);
    }
    if (cancel) {
        if (target) target->NotErased("cancelled; the file is left in place, partly overwritten");
        return false;
    }
    return OverwriteGrowth(file, size, patterns, target);
}

// The passes over a held file. Raises when it cannot be opened; a read-only
// file is refused with a report that says why (Standard leaves modes alone).
bool OverwriteHeld(TTarget& target, TPassSchedule schedule, const TPassProgressEvent& onPass) {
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
    const bool overwritten = RunPasses(file, randomPattern, schedule, onPass, &target, &written);
    if (overwritten) target.CheckOverwritePlace(file);
    // A close can be the first to report a failed write-back.
    if (!file.Close()) {
        if (overwritten) target.NotErased("cannot write the file", file.LastError());
        return false;
    }
    return overwritten && target.VerifyWritten(written);
}

}  // namespace

bool WipeOverwriting(TTarget& target, TPassSchedule schedule, const TPassProgressEvent& onPass) {
    const bool ok = OverwriteHeld(target, schedule, onPass);
    if (ok) target.RemoveDestroyed("overwritten");
    return ok;
}

bool WipeFileStandard(const std::string& path, const TPassProgressEvent& onPass) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return WipeOverwriting(target, MethodOf(wmStandard).schedule, onPass);
}

std::vector<TOverwritePass> CountedSchedule(uint8_t passes) {
    std::vector<TOverwritePass> schedule(std::clamp(passes, kMinPasses, kMaxPasses),
                                         TOverwritePass::Random());
    schedule[0] = TOverwritePass::Fill(0x00);
    if (schedule.size() > 1) schedule[1] = TOverwritePass::Fill(0xFF);
    return schedule;
}

bool OverwriteFile(const std::string& path, TPassSchedule schedule,
                   const TPassProgressEvent& onPass) {
    TTarget target(TWipeOptions{}, nullptr);
    if (target.Hold(path) != platform::kErrorSuccess) return false;
    return OverwriteHeld(target, schedule, onPass);
}

bool OverwriteFile(const std::string& path, uint8_t passes, const TPassProgressEvent& onPass) {
    return OverwriteFile(path, CountedSchedule(passes), onPass);
}

bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer,
                     TPassSchedule schedule, const TPassProgressEvent& onPass) {
    TRandomPattern filled(randomBuffer);
    return RunPasses(file, filled, schedule, onPass, nullptr);
}

bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer, uint8_t passes,
                     const TPassProgressEvent& onPass) {
    return OverwriteStream(file, randomBuffer, CountedSchedule(passes), onPass);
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
