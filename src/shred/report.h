// Calls a progress callback only when one is set: an empty callback reports
// nothing and never cancels.
#pragma once

#include <cstdint>

#include "shred/wipe_types.h"

namespace shred {

inline void Report(const TWipeProgressEvent& onProgress, int32_t position, bool& cancel) {
    if (onProgress) onProgress(position, cancel);
}

inline void Report(const TPassProgressEvent& onPass, int32_t passesDone, int32_t passesTotal,
                   bool& cancel) {
    if (onPass) onPass(passesDone, passesTotal, cancel);
}

}  // namespace shred
