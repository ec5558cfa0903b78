/*
 * Turns a refused hold, and a tally of the entries a walk left, into the text given for a folder
 * that stays; Reason checks a stop request first, then a recorded ending, then the count left.
 */
#include "walk/folder_report.h"

#include <cstdint>

#include "platform/errors.h"
#include "platform/folder.h"

namespace walk {

std::optional<std::string> RefusedFolder(const std::string& path) {
    uint32_t refused = 0;
    // The held folder is only a temporary that goes at the end of this statement; refused is read
    // only when the hold failed.
    if (platform::HeldFolder::Hold(path, refused).IsHeld()) return std::nullopt;
    return platform::ErrorText(refused);
}

void TFolderTally::EndedAt(const std::string& path, const std::string& what,
                           const std::string& leftAs) {
    endedAt_ = path + ": " + what;
    // Example: "a/b", "busy" and "x" give "a/b: busy (left as x)".
    if (!leftAs.empty()) endedAt_ += " (left as " + leftAs + ")";
}

std::string TFolderTally::Reason(bool stopRequested) const {
    if (stopRequested) return "stopped; the rest of the folder is left as it is";
    if (!endedAt_.empty()) return "stopped at " + endedAt_ + "; the rest is left in place";
    if (left_ == 1) return "1 entry in it could not be erased; the folder is left in place";
    if (left_ > 1) {
        return std::to_string(left_) +
               " entries in it could not be erased; the folder is left in place";
    }
    return "the folder could not be erased and is left in place";
}

}  // namespace walk
