/*
 * Measures erasing progress as bytes times passes across a run and keeps every shown figure from
 * going back. BeginFile, Wrote and EndFile bracket each file in that order, and Advance folds the
 * file's progress into the run totals. Sample keeps a ring of (time, done) pairs, from which
 * Figures derives bytes per second and seconds left. Due lets a caller limit how often it draws.
 */
#include "erase/progress_meter.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "shred/methods.h"

namespace erasure {
namespace {

// A rate from less than this is too noisy to show.
constexpr int64_t kMinRateSpanMs = 500;

// Whole percent, rounded down, in integers so that 41 % of a file shows 41.
int32_t PercentOf(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    done = std::min(done, total);
    // Here done * 100 could overflow, so total is divided by 100 instead. Since done <= total,
    // total is at least UINT64_MAX / 100, so total / 100 is never zero.
    if (done > UINT64_MAX / 100) return static_cast<int32_t>(done / (total / 100));
    return static_cast<int32_t>(done * 100 / total);
}

}  // namespace

int32_t PassesOf(TWipingMethod method) {
    return shred::MethodOf(method).passes;
}

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TProgressMeter::TProgressMeter(TClock clock) : clock_(std::move(clock)) {}

int64_t TProgressMeter::Now() const {
    return clock_ ? clock_() : SteadyMilliseconds();
}

void TProgressMeter::AddToTotal(uint64_t bytes) {
    total_ += bytes;
}

void TProgressMeter::BeginFile(uint64_t size, int32_t passes, bool addsToTotal) {
    // A new file without EndFile closes the previous one first, so its work counts as finished
    // before the per-file state is reset.
    if (inFile_) EndFile();
    fileSize_ = size;
    // At least one pass, so a method that reports 0 still gives the file its size as work.
    filePasses_ = std::max<int32_t>(passes, 1);
    fileDone_ = 0;
    pass_ = 0;
    filePercent_ = 0;
    inFile_ = true;
    // For example, a 10 MiB file of 7 passes adds 70 MiB.
    if (addsToTotal) total_ += fileSize_ * static_cast<uint64_t>(filePasses_);
    Sample();
}

void TProgressMeter::Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    // Calls outside a file and malformed figures are ignored.
    if (!inFile_ || pass < 1 || passes < 1 || size < 0 || done < 0) return;
    const uint64_t newSize = static_cast<uint64_t>(size);
    if (newSize != fileSize_ || passes != filePasses_) {
        // The file's work is what the engine says it is now; the total
        // follows, but no figure shown goes back.
        const uint64_t before = fileSize_ * static_cast<uint64_t>(filePasses_);
        const uint64_t after = newSize * static_cast<uint64_t>(passes);
        // Removes the old work without underflow, then adds the new. A file begun as 10 bytes x 7
        // passes and now reported as 12 bytes moves its share of the total from 70 to 84.
        total_ = total_ - std::min(total_, before) + after;
        fileSize_ = newSize;
        filePasses_ = passes;
    }
    pass_ = std::max(pass_, std::min(pass, passes));
    const uint64_t inPass = std::min<uint64_t>(static_cast<uint64_t>(done), fileSize_);
    // Earlier passes count whole. Pass 3 of 7 with 4 of 10 bytes written gives 2 * 10 + 4 = 24 of
    // 70.
    Advance(static_cast<uint64_t>(pass - 1) * fileSize_ + inPass);
    Sample();
}

void TProgressMeter::EndFile() {
    if (!inFile_) return;
    const uint64_t work = fileSize_ * static_cast<uint64_t>(filePasses_);
    // The full work counts as done even after an early failure. finished_ then carries it, so the
    // next file's Advance builds on top of it.
    Advance(work);
    finished_ += work;
    fileDone_ = 0;
    inFile_ = false;
    Sample();
}

void TProgressMeter::Advance(uint64_t fileDone) {
    const uint64_t work = fileSize_ * static_cast<uint64_t>(filePasses_);
    fileDone_ = std::max(fileDone_, std::min(fileDone, work));
    done_ = std::max(done_, finished_ + fileDone_);
    // Raising the total to done keeps percent at or below 100.
    total_ = std::max(total_, done_);
    percent_ = std::max(percent_, PercentOf(done_, total_));
    // A file of zero work shows 100 %.
    filePercent_ = std::max(filePercent_, work == 0 ? 100 : PercentOf(fileDone_, work));
}

void TProgressMeter::Sample() {
    const int64_t now = Now();
    if (count_ > 0) {
        const TSample& last = samples_[(first_ + count_ - 1) % kSamples];
        // Samples closer together than kSampleMs are skipped, so the ring spans the whole rate
        // window.
        if (now - last.at < kSampleMs) return;
    }
    if (count_ == kSamples) {
        first_ = (first_ + 1) % kSamples;
        --count_;
    }
    samples_[(first_ + count_) % kSamples] = TSample{now, done_};
    ++count_;
    // Drop what is older than the window, keeping one sample as the base.
    while (count_ > 1 && now - samples_[(first_ + 1) % kSamples].at >= kRateWindowMs) {
        first_ = (first_ + 1) % kSamples;
        --count_;
    }
}

TProgressFigures TProgressMeter::Figures() const {
    TProgressFigures figures;
    figures.done = done_;
    figures.total = total_;
    figures.percent = percent_;
    figures.fileDone = fileDone_;
    figures.fileTotal = fileSize_ * static_cast<uint64_t>(filePasses_);
    figures.filePercent = filePercent_;
    figures.pass = pass_;
    figures.passes = filePasses_;
    if (count_ > 0) {
        const TSample& base = samples_[first_];
        const int64_t span = Now() - base.at;
        // The rate needs at least 500 ms of span and some progress since the base.
        if (span >= kMinRateSpanMs && done_ > base.done) {
            figures.bytesPerSecond = (done_ - base.done) * 1000 / static_cast<uint64_t>(span);
        }
    }
    if (figures.bytesPerSecond > 0) {
        // Rounds up: 30 bytes left at 20 bytes per second gives 2 seconds. total_ >= done_ holds,
        // so the subtraction cannot wrap.
        figures.secondsLeft = static_cast<int64_t>((total_ - done_ + figures.bytesPerSecond - 1) /
                                                   figures.bytesPerSecond);
    }
    return figures;
}

bool TProgressMeter::Due(int64_t intervalMs) {
    const int64_t now = Now();
    // The first call always answers true.
    if (drawn_ && now - lastDue_ < intervalMs) return false;
    drawn_ = true;
    lastDue_ = now;
    return true;
}

}  // namespace erasure
