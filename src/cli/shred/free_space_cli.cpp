#include "cli/shred/free_space_cli.h"

#include <cstdio>

#include "shred/free_space.h"

namespace cli {
namespace {

std::string TimeText(int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string ProgressText(const shred::TFreeSpaceProgress& progress) {
    std::string text = "free space: " + SizeText(progress.written);
    if (progress.smallFiles) return text + " (small files)";
    text += " of " + SizeText(progress.target);
    if (progress.bytesPerSecond > 0) text += ", " + SizeText(progress.bytesPerSecond) + "/s";
    if (progress.secondsLeft >= 0) text += ", " + TimeText(progress.secondsLeft) + " left";
    return text;
}

}  // namespace

std::string SizeText(uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

bool WipeFreeSpacePath(const std::string& folder, TRunContext& context) {
    shred::TFreeSpaceOptions options;
    options.stopRequested = context.options.stopRequested;
    options.onProgress = [&context](const shred::TFreeSpaceProgress& progress, bool&) {
        context.progress.ShowText(ProgressText(progress));
    };
    shred::TFreeSpaceReport report;
    context.progress.Begin(folder);
    const bool completed = shred::WipeFreeSpace(folder, options, report);
    context.progress.End();
    if (!completed) {
        context.lines.Failure(folder, "free space not wiped: " + report.cause + " (" +
                                          SizeText(report.written) + " had been written)");
        return false;
    }
    context.lines.Note(folder, "free space wiped on " + report.fileSystem + ": " +
                                   SizeText(report.written) + " written in " +
                                   std::to_string(report.files) +
                                   (report.files == 1 ? " file" : " files"));
    if (report.unreached > 0) {
        context.lines.Note(folder, SizeText(report.unreached) +
                                       " of free space could not be reached" +
                                       (report.unreachedIsReserve ? " (kept for root)" : ""));
    }
    return true;
}

}  // namespace cli
