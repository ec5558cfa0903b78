// How far erasing has got, in bytes over every pass: a file of 10 MiB that
// its method writes seven times is 70 MiB of work, and 41 % of it is 41 %
// of all seven passes, not of the pass in hand. Shared by the terminal line
// of rivuva-shred and the window's progress box, for one file or a whole
// run. Not thread-safe: feed it one call at a time, as the erase layer's
// calls come even with several files in flight (erase/file_funnel.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "shred/wipe_types.h"

namespace erasure {

// The passes a method writes over every byte of a file (its table row's).
int32_t PassesOf(TWipingMethod method);

// Milliseconds of the steady clock: never goes back, whatever the wall
// clock does. The meter's clock unless a test gives its own, and the one
// the window times its progress with.
int64_t SteadyMilliseconds();

struct TProgressFigures {
    // Over the run: bytes written over all passes, and bytes to write.
    // done never goes back; total grows as files are found.
    uint64_t done = 0;
    uint64_t total = 0;
    int32_t percent = 0;  // done of total, 0..100, never less than before
    // The file in hand: its bytes over all its passes, and the pass in hand
    // (1-based; 0 before its first byte).
    uint64_t fileDone = 0;
    uint64_t fileTotal = 0;
    int32_t filePercent = 0;  // never less than before within one file
    int32_t pass = 0;
    int32_t passes = 0;
    // Over the last few seconds; 0 and -1 until that is known.
    uint64_t bytesPerSecond = 0;
    int64_t secondsLeft = -1;
};

class TProgressMeter {
  public:
    // Milliseconds of a clock that never goes back; the default is the
    // steady clock. Tests pass their own.
    using TClock = std::function<int64_t()>;
    explicit TProgressMeter(TClock clock = nullptr);

    // Work known before it starts (listed files: size times passes).
    void AddToTotal(uint64_t bytes);
    // A file begins: size bytes, written passes times. addsToTotal: its
    // work was not in the total yet (a file found inside a folder).
    void BeginFile(uint64_t size, int32_t passes, bool addsToTotal);
    // The engine's bytes (TWipeOptions::onBytes): pass of passes, done of
    // size. A size other than BeginFile's (the file changed since) moves
    // the total by the difference.
    void Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size);
    // The file is over, whatever became of it: its work counts as done, so
    // the run's figures keep moving past a file that failed early.
    void EndFile();

    TProgressFigures Figures() const;

    // True when at least intervalMs passed since it last answered true (and
    // the first time): a caller draws at most that often.
    bool Due(int64_t intervalMs);

    // The rate is taken over about this much of the recent past.
    static constexpr int64_t kRateWindowMs = 5000;

  private:
    struct TSample {
        int64_t at = 0;
        uint64_t done = 0;
    };
    int64_t Now() const;
    void Advance(uint64_t fileDone);
    void Sample();

    TClock clock_;
    uint64_t total_ = 0;
    uint64_t finished_ = 0;  // work of the files already over
    uint64_t fileSize_ = 0;
    uint64_t fileDone_ = 0;
    int32_t filePasses_ = 0;
    int32_t pass_ = 0;
    bool inFile_ = false;
    uint64_t done_ = 0;
    int32_t percent_ = 0;
    int32_t filePercent_ = 0;
    // Recent (time, done) pairs, oldest first, at least kSampleMs apart.
    static constexpr int64_t kSampleMs = 100;
    static constexpr size_t kSamples = kRateWindowMs / kSampleMs + 1;
    std::array<TSample, kSamples> samples_{};
    size_t first_ = 0;
    size_t count_ = 0;
    bool drawn_ = false;
    int64_t lastDue_ = 0;
};

}  // namespace erasure
