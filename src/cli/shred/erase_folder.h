// Folders named on rivuva-shred's command line.
#pragma once

#include <string>

#include "cli/shred/shred_cli.h"
#include "erase/outcome.h"

namespace cli {

// Whether path names a real folder now (its last component not followed).
bool IsFolderOperand(const std::string& path);

// Erases the folder with everything in it, at every depth, by the walk the
// desktop program uses, then removes the folder itself. Every entry goes to
// context.handler as it is done, the folder itself last; the outcome says
// whether the folder is gone.
erase::TOutcome EraseFolderPath(const std::string& path, TRunContext& context);

}  // namespace cli
