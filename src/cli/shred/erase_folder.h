// Folders named on rivuva-shred's command line.
#pragma once

#include <string>

#include "cli/shred/shred_cli.h"
#include "shred/wipe_types.h"

namespace cli {

// Erases the folder with everything in it, at every depth, by the walk the
// desktop program uses, then removes the folder itself. Not erased when
// anything in it survived (a FIFO, a file that could not be opened, ...):
// the reason then names what stopped the walk or how much was left.
TPathOutcome EraseFolderPath(const std::string& path, const TMethodFlags& flags,
                             TProgressLine& progress);

}  // namespace cli
