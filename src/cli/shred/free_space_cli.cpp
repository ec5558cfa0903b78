/*
 * Runs the free-space wipe for --free-space, showing its progress as text on the context's
 * progress line and then writing one failure line, or a note on what was written and possibly a
 * note on what stayed out of reach.
 */
#include "cli/shred/free_space_cli.h"

#include <cstdio>

#include "shred/free_space.h"
#include "shred/report_text.h"

namespace cli {
namespace {

using shred::SizeText;

// 125 seconds gives "2:05"; minutes are not folded into hours, so 3725 gives "62:05".
std::string TimeText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// In the small-files phase only the amount written shows; rate and time left show only when known,
// that is positive or not negative.
std::string ProgressText(const shred::TFreeSpaceProgress& progress) {
    std::string text = "free space: " + SizeText(progress.written);
    if (progress.smallFiles) return text + " (small files)";
    text += " of " + SizeText(progress.target);
    if (progress.bytesPerSecond > 0) text += ", " + SizeText(progress.bytesPerSecond) + "/s";
    if (progress.secondsLeft >= 0) text += ", " + TimeText(progress.secondsLeft) + " left";
    return text;
}

}  // namespace

bool WipeFreeSpacePath(const std::string& folder, TRunContext& context) {
    shred::TFreeSpaceOptions options;
    options.stopRequested = context.options.stopRequested;
    // A stop comes through the stopRequested copied just above.
    options.onProgress = [&context](const shred::TFreeSpaceProgress& progress, bool&) {
        context.progress.ShowText(ProgressText(progress));
    };
    shred::TFreeSpaceReport report;
    context.progress.Begin(folder);
    const bool completed = shred::WipeFreeSpace(folder, options, report);
    // The progress line is ended before any line is written, so the two do not mix.
    context.progress.End();
    if (!completed) {
        context.lines.Failure(folder, shred::DescribeFreeSpaceNotWiped(report));
        return false;
    }
    context.lines.Note(folder, shred::DescribeFreeSpaceWiped(report));
    if (const std::string unreached = shred::DescribeFreeSpaceUnreached(report);
        !unreached.empty()) {
        context.lines.Note(folder, unreached);
    }
    return true;
}

}  // namespace cli
