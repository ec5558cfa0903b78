// The per-file shredding dispatch: the one entry point through which a single
// file is destroyed.
#pragma once

#include <string>

#include "platform/entry.h"
#include "shred/wipe_types.h"

namespace shred {

// Runs the branch of the first set flag (Standard, Military, NSA, in this
// order) on path, exactly as passed (absolute, or relative to the current
// directory, which is read once, when the path is held), and returns its
// result; false when no flag
// is set. A symbolic link is removed as a name only; a folder, device, FIFO
// or socket is left as it is and gives false. Errors a branch raises
// (platform::EOSError) are not caught.
//
// Safety: the path is held once (without following a link in its last
// component) and every step reaches that very file by handle; a file on a
// pseudo file system (proc, sysfs, ...) and a file whose content other names
// share are refused before anything is changed.
bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress);

// The same, with the caller's options (hard links, stop request), and an
// account of what became of the file in report. The result stays the
// branch's own: a branch that destroyed the content reports true even when
// the name could not be removed, while report.erased is then false.
bool WipeFile(const TMethodFlags& flags, const std::string& path,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress,
              const TWipeOptions& options, TWipeReport& report);

// The same for a file given as a bare name in a held folder (file.folder,
// borrowed for the call; the file is held relative to it and nothing is
// resolved against the current directory), or as a caller's path
// (EntryAt::ByPath). Reports name the file as it is held: by its bare name
// in a folder, by the path as given otherwise.
bool WipeFile(const TMethodFlags& flags, const platform::EntryAt& file,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress);
bool WipeFile(const TMethodFlags& flags, const platform::EntryAt& file,
              const TWipeProgressEvent& onWipeProgress, const TPassProgressEvent& onPassProgress,
              const TWipeOptions& options, TWipeReport& report);

}  // namespace shred
