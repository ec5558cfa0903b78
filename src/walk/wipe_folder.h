// Folder erasure: walks a listed folder through the process-wide current
// directory and hands every file in it, at every depth, to the per-file
// dispatch by its bare name.
#pragma once

#include <functional>
#include <string>

namespace walk {

// The per-file dispatch as the walk sees it: a bare name, resolved against
// the current directory; may raise platform::EOSError.
using WipeFileFn = std::function<bool(const std::string& name)>;

// Erases the folder's content and its sub-folders. Raises platform::EOSError
// when the folder cannot be entered; an error from wipeFile ends the walk.
// On every way out the current directory is what the call found.
void WipeFolder(const std::string& folderPath, const WipeFileFn& wipeFile);

// The erase run's step for one folder row: WipeFolder, then removal of the
// folder itself if it still exists. Catches and discards every error.
// Returns true when the folder is gone afterwards.
bool EraseFolderRow(const std::string& folderPath, const WipeFileFn& wipeFile);

}  // namespace walk
