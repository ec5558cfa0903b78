// Counting what a run will erase, by the erase layer's dry run: the same
// holds and checks an erase makes, never through a link, never onto another
// file system, nothing opened for writing.
//
// Changes the process's current folder while it counts a folder, as the
// erase does: never count while a run goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shred/wipe_types.h"

namespace ui {

struct TCensusTally {
    uint64_t files = 0;  // files inside that would be erased
    uint64_t bytes = 0;  // their bytes
};

// Counts the files inside a folder row. stop is polled before every entry;
// onEntry gets the tally after each file counted.
void CountFolderRow(const std::string& path, TWipingMethod method,
                    const std::function<bool()>& stop,
                    const std::function<void(const TCensusTally&)>& onEntry);

// Bytes of the regular file a file row names; 0 for anything else.
uint64_t FileRowBytes(const std::string& path);

}  // namespace ui
