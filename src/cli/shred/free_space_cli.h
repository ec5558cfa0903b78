// rivuva-shred --free-space DIR: the free-space wipe of DIR's file system.
#pragma once

#include <string>

#include "cli/shred/shred_cli.h"

namespace cli {

// Runs the wipe with progress on the context's progress line, then reports
// on context.lines what was written and what stayed out of reach, or why it
// failed. True when it completed.
bool WipeFreeSpacePath(const std::string& folder, TRunContext& context);

}  // namespace cli
