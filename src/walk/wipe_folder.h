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

// Erases the folder's content and its sub-folders, visiting the entries in
// the order the file system lists them. A real sub-folder is walked the same
// way and then removed by its bare name; everything else (files, links,
// device nodes, FIFOs, sockets) goes to wipeFile, whose result is not looked
// at. The folder itself is removed here only when it held no entry at all.
// Links are never entered, and a sub-folder swapped for a link after it was
// listed fails to enter.
//
// REQUIRES: folderPath is absolute (an initially empty folder is removed by
// this path from its parent).
// Raises platform::EOSError carrying the platform's code when a folder cannot
// be entered; an error from wipeFile passes through. Either ends the whole
// walk: entries not yet visited stay as they are. On every way out, every
// enumeration is closed and the current directory is what the call found.
void WipeFolder(const std::string& folderPath, const WipeFileFn& wipeFile);

// The erase run's step for one folder row: WipeFolder, then removal of the
// folder itself if it still exists. Catches and discards every error.
// Returns true when nothing is left at folderPath afterwards.
bool EraseFolderRow(const std::string& folderPath, const WipeFileFn& wipeFile);

// Path of a sub-folder: parent and name with one "/" between them, none added
// when the parent already ends with "/".
std::string JoinPath(const std::string& parent, const std::string& name);

}  // namespace walk
