// The per-file shredding dispatch: the one entry point through which a single
// file is destroyed.
#pragma once

#include <string>

#include "shred/wipe_types.h"

namespace shred {

// Runs the branch of the first set flag (Standard, Military, NSA, in this
// order) on path, exactly as passed (absolute, or a bare name resolved
// against the current directory), and returns its result; false when no flag
// is set. A symbolic link is removed as a name only; a folder, device, FIFO
// or socket is left as it is and gives false. Errors a branch raises
// (platform::EOSError) are not caught.
bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress);

}  // namespace shred
