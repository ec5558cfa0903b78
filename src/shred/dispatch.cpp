#include "shred/dispatch.h"

#include "platform/errors.h"
#include "shred/scramble.h"
#include "shred/seven_pass.h"
#include "shred/target.h"
#include "shred/three_pass.h"

namespace shred {

namespace {

// The callback the percentage methods get: the caller's, plus the stop
// request, which then ends the file at the next chunk like a cancel.
TWipeProgressEvent WatchingStop(const TWipeProgressEvent& onProgress, const TTarget& target,
                                int32_t& lastPosition) {
    if (!target.Options().stopRequested) return onProgress;
    return [&onProgress, &target, &lastPosition](int32_t position, bool& cancel) {
        lastPosition = position;
        if (onProgress) onProgress(position, cancel);
        if (target.StopRequested()) cancel = true;
    };
}

// NSA's one pass reports a percentage; a caller counting bytes gets them
// from it.
TWipeProgressEvent CountingBytes(const TWipeProgressEvent& onProgress, const TTarget& target,
                                 int64_t size) {
    if (!target.Options().onBytes) return onProgress;
    return [&onProgress, &target, size](int32_t position, bool& cancel) {
        target.Wrote(1, 1, size / 100 * position + size % 100 * position / 100, size);
        if (onProgress) onProgress(position, cancel);
    };
}

// Standard refuses a read-only file unless the caller asks to clear the
// mode first, through the held handle; the mode comes back when the file
// stays.
bool RunStandard(TTarget& target, const TPassProgressEvent& onPassProgress) {
    if (!target.Options().clearReadOnly) return WipeStandard(target, onPassProgress);
    platform::HeldEntry& entry = target.Entry();
    const uint32_t keptMode = entry.Status().mode;
    entry.SetAttributes(0);
    bool ok = false;
    try {
        ok = WipeStandard(target, onPassProgress);
    } catch (...) {
        // A callback that raised still leaves a file that needs its mode.
        target.RestoreMode(keptMode);
        throw;
    }
    if (!ok) target.RestoreMode(keptMode);
    return ok;
}

std::string StoppedAt(int32_t percent, const std::string& what) {
    return "at " + std::to_string(percent) + "%; the file is left " + what;
}

}  // namespace

bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress) {
    TWipeReport report;
    return WipeFile(flags, platform::EntryAt::ByPath(path), onWipeProgress, onPassProgress,
                    TWipeOptions{}, report);
}

bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress,
              const TWipeOptions& options, TWipeReport& report) {
    return WipeFile(flags, platform::EntryAt::ByPath(path), onWipeProgress, onPassProgress, options,
                    report);
}

bool WipeFile(const TMethodFlags& flags, const platform::EntryAt& file,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress) {
    TWipeReport report;
    return WipeFile(flags, file, onWipeProgress, onPassProgress, TWipeOptions{}, report);
}

bool WipeFile(const TMethodFlags& flags, const platform::EntryAt& file,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress,
              const TWipeOptions& options, TWipeReport& report) {
    report = TWipeReport{};
    if (!flags.rdStandard && !flags.rdMilitary && !flags.rdNSA) {
        report.cause = "no shredding method is selected";
        return false;
    }
    TTarget target(options, &report);
    const uint32_t refused = target.Hold(file);
    if (refused == platform::kErrorCantResolve) {
        // Only the link's own name goes; what it points at is never touched.
        return target.RemoveDestroyed("a link");
    }
    if (refused != platform::kErrorSuccess) return false;
    if (flags.rdStandard) return RunStandard(target, onPassProgress);

    int32_t lastPosition = 0;
    const TWipeProgressEvent onProgress = WatchingStop(onWipeProgress, target, lastPosition);
    const TWipeProgressEvent onScramble =
        CountingBytes(onProgress, target, target.Entry().Status().size);
    const bool ok = flags.rdMilitary ? WipeMilitary(target, onProgress) == kSevenPassDone
                                     : WipeNSA(target, onScramble);
    if (!ok && report.stopped == false && target.StopRequested()) {
        target.Stopped(StoppedAt(
            lastPosition, report.leftAs.empty() ? "in place, partly destroyed"
                                                : "as " + report.leftAs + ", partly overwritten"));
    }
    return ok;
}

}  // namespace shred
