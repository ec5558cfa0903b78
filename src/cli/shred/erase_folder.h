// Folders named on rivuva-shred's command line.
#pragma once

#include <string>

#include "cli/shred/shred_cli.h"

namespace cli {

// Erases the folder with everything in it, at every depth, by the walk the
// desktop program uses, then removes the folder itself. Every entry left
// behind is reported with its cause; then, when the folder stays, one line
// for the folder says how much was left or what stopped the walk.
bool EraseFolderPath(const std::string& path, TRunContext& context);

}  // namespace cli
