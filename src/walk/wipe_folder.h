// Folder erasure: walks a listed folder on held folder descriptors and hands
// every file in it, at every depth, to the per-file dispatch as a bare name
// in its held folder. The process's current directory is never read or
// changed, so walks may run on several threads at once.
//
// The walk holds the listed folder by a handle, opens each sub-folder
// relative to its parent's handle without following a link, gets a folder
// whose handle it had closed back from its child by ".." only when it
// proves to be the very folder it left, and removes an emptied folder,
// relative to its parent's handle, only when its name still names it: a
// link swapped in anywhere cannot lead it outside the listed tree. It never
// enters a folder on another file system or mount. It keeps a bounded
// number of descriptors and memory linear in the depth, so a tree of any
// depth is erased completely.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/entry.h"

namespace platform {
class HeldFolder;
}

namespace walk {

// The per-file dispatch as the walk sees it: a bare name in a held folder
// (file.folder is valid for the call only), and its full path for reports;
// may raise platform::EOSError.
using WipeFileFn = std::function<bool(const platform::EntryAt& file)>;

// What a walk tells its caller.
class TWalkHandler {
  public:
    virtual ~TWalkHandler() = default;
    // Hands one entry that is not a real folder (a file, a link, a device
    // node, ...) over as its bare name in the folder the walk holds
    // (file.folder, borrowed for this call: hold the entry, e.g. with
    // platform::HeldEntry::HoldAt, to keep it longer); file.path is its full
    // path, for reports. Returns whether it is gone. Raising
    // walk::EWalkStopped ends the walk; any other error it raises is
    // reported through Left for that entry and the walk goes on.
    virtual bool WipeFile(const platform::EntryAt& file) = 0;

    // Files in flight: how many files of a folder the walk may have in hand
    // at once (1: each is done before the next is handed over). Every file
    // goes through PrepareFile.
    virtual size_t FilesInFlight() const { return 1; }
    // The work for one file, to run on any thread, returning what to run
    // back on the walk's thread to take its result: whether the file is
    // gone (raising there is as raising in WipeFile). Called on the walk's
    // thread, in listing order, and the results are taken in that order;
    // file.folder stays open until its result is taken. The walk takes
    // every result of a folder before it goes into a sub-folder, leaves
    // the folder or removes it. With one file in flight, the work and the
    // taking both run on the walk's thread, one right after the other. By
    // default: all of WipeFile in the work.
    using TFileWork = std::function<std::function<bool()>()>;
    virtual TFileWork PrepareFile(const platform::EntryAt& file) {
        return [this, file] {
            const bool gone = WipeFile(file);
            return std::function<bool()>([gone] { return gone; });
        };
    }
    // The walk itself left this in place (a folder on another file system,
    // one that could not be entered, listed or removed, an entry whose
    // WipeFile raised), for this reason.
    virtual void Left(const std::string& /*path*/, const std::string& /*reason*/) {}
    // A folder the walk emptied and removed (the listed one included).
    virtual void Removed(const std::string& /*path*/) {}
    // The walk of a listed folder ended early on this error; entries not yet
    // visited stay as they are.
    virtual void Stopped(const std::string& /*reason*/) {}
};

// What a walk of a listed folder did, by its own account.
struct TWalkResult {
    bool removed = false;  // the listed folder itself was removed by this walk
    bool stopped = false;  // a stop request (EWalkStopped) ended it
    // Why it ended before it had visited everything: a stop, a folder moved
    // away under it, a descriptor it could not have. Empty when it went
    // through the whole tree.
    std::string endedBy;
    size_t left = 0;  // entries it left (not erased, or left by the walk itself)
    // The listed folder's name no longer named it at the end (renamed away
    // or replaced meanwhile), so it was not removed.
    bool moved = false;
};

// Erases a held listed folder: every entry at every depth, then the folder
// itself. A file that cannot be erased is reported and the walk goes on
// with the rest; its folders stay. The walk ends early only for a stop
// request or when it cannot go on safely. Never raises; path is the
// folder's path for reports.
TWalkResult EraseHeldFolder(platform::HeldFolder& folder, const std::string& path,
                            TWalkHandler& handler);

// Erases the folder's content and its sub-folders, visiting the entries in
// the order the file system lists them. A real sub-folder is walked the same
// way and then removed; everything else goes to the handler. The folder
// itself is removed here only when it held no entry at all.
//
// Raises platform::EOSError carrying the platform's code when the listed
// folder cannot be held (missing, a link, the root folder, a path ending in
// "." or "..", on a pseudo file system), or when a folder was moved away
// under the walk: entries not yet visited then stay as they are. A file the
// handler cannot erase, or a sub-folder that cannot be entered, is left and
// the walk goes on. On every way out every descriptor the walk opened is
// closed.
void WipeFolder(const std::string& folderPath, TWalkHandler& handler);
void WipeFolder(const std::string& folderPath, const WipeFileFn& wipeFile);

// The erase run's step for one folder row: WipeFolder, then removal of the
// folder itself. Catches every error and hands its text to handler.Stopped.
// Returns true when the walk removed the folder, or nothing had its name
// when the step began.
bool EraseFolderRow(const std::string& folderPath, TWalkHandler& handler);
bool EraseFolderRow(const std::string& folderPath, const WipeFileFn& wipeFile);

// Path of a sub-folder: parent and name with one "/" between them, none added
// when the parent already ends with "/".
std::string JoinPath(const std::string& parent, const std::string& name);

}  // namespace walk
