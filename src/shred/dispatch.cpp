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

std::string StoppedAt(int32_t percent, const std::string& what) {
    return "at " + std::to_string(percent) + "%; the file is left " + what;
}

}  // namespace

bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress) {
    TWipeReport report;
    return WipeFile(flags, path, onWipeProgress, onPassProgress, TWipeOptions{}, report);
}

bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress,
              const TWipeOptions& options, TWipeReport& report) {
    report = TWipeReport{};
    if (!flags.rdStandard && !flags.rdMilitary && !flags.rdNSA) {
        report.cause = "no shredding method is selected";
        return false;
    }
    TTarget target(options, &report);
    const uint32_t refused = target.Hold(path);
    if (refused == platform::kErrorCantResolve) {
        // Only the link's own name goes; what it points at is never touched.
        return target.RemoveDestroyed("a link");
    }
    if (refused != platform::kErrorSuccess) return false;
    if (flags.rdStandard) return WipeStandard(target, onPassProgress);

    int32_t lastPosition = 0;
    const TWipeProgressEvent onProgress = WatchingStop(onWipeProgress, target, lastPosition);
    const bool ok = flags.rdMilitary ? WipeMilitary(target, onProgress) == kSevenPassDone
                                     : WipeNSA(target, onProgress);
    if (!ok && report.stopped == false && target.StopRequested()) {
        target.Stopped(StoppedAt(
            lastPosition, report.leftAs.empty() ? "in place, partly destroyed"
                                                : "as " + report.leftAs + ", partly overwritten"));
    }
    return ok;
}

}  // namespace shred
