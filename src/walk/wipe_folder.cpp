#include "walk/wipe_folder.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/folder.h"
#include "walk/folder_report.h"
#include "walk/ordered_jobs.h"

namespace walk {

namespace {

// Folders whose descriptor is kept open at once, for the deepest folders of
// the walk. A folder higher up whose descriptor was closed gets it back from
// its child by ".." (proven to be the folder left) and is listed again from
// its start; what was handled there is gone or remembered.
constexpr size_t kMaxOpenListings = 16;

bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

// A real directory is walked whatever other bits its attribute word carries
// (hidden, read-only, ...); a link, whatever it points at, is not a folder
// here and goes to the dispatch, which removes only the link.
bool IsRealDirectory(uint32_t attributes) {
    return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) &&
           !(attributes & platform::kAttrReparsePoint);
}

std::string Because(const std::string& what, uint32_t error) {
    return what + ": " + platform::ErrorText(error);
}

// One folder on the way down from the listed folder.
struct TFrame {
    std::string name;  // in its parent; empty for the listed folder
    platform::FolderIdentity identity;
    size_t parentPathLength = 0;
    // The folder's path-only handle while its listing is not open (the
    // listing then holds its own); neither while it is closed.
    platform::Descriptor held;
    std::unique_ptr<platform::FolderReader> reader;  // null while closed
    // Inodes already handled here that are still present (not erased, not
    // removable, not to be entered), so a second listing passes over them.
    std::unordered_set<uint64_t> left;
    bool empty = true;

    // A handle on the folder, or -1 while both are closed.
    int Handle() const { return reader ? reader->Handle() : held.Get(); }
    void CloseHandles() {
        reader.reset();
        held.Reset();
    }
};

class TWalk {
  public:
    size_t LeftCount() const { return left_; }

    TWalk(const platform::HeldFolder& root, const std::string& folderPath, TWalkHandler& handler)
        : root_(root.Identity()),
          rootHandle_(root.Handle()),
          handler_(handler),
          path_(folderPath),
          files_(handler.FilesInFlight(),
                 [this](TFileDone done, std::exception_ptr) { Take(std::move(done)); }) {}

    // Walks the listed folder; returns whether it held no entry at all.
    bool Run() {
        frames_.push_back(TFrame{"", root_, 0, {}, nullptr, {}, true});
        for (;;) {
            TFrame& frame = frames_.back();
            if (!frame.reader && !OpenListing(frame)) {
                frame.empty = false;
            } else if (VisitUntilDescent(frame)) {
                continue;
            }
            if (frames_.size() == 1) return frames_.back().empty;
            Ascend();
        }
    }

  private:
    bool OpenListing(TFrame& frame) {
        // The listed folder starts from the caller's handle; every other
        // folder has its own by now.
        const int handle = frame.Handle() >= 0 || frames_.size() > 1 ? frame.Handle() : rootHandle_;
        auto reader = std::make_unique<platform::FolderReader>();
        uint32_t error = platform::kErrorInvalidHandle;
        if (handle < 0 || !reader->Open(handle, &error)) {
            ++left_;
            handler_.Left(path_, Because("cannot be listed", error));
            return false;
        }
        frame.reader = std::move(reader);
        frame.held.Reset();
        BoundOpenHandles();
        return true;
    }

    // Visits the entries of the deepest folder until one is a sub-folder
    // the walk goes into (true) or the listing ends (false).
    bool VisitUntilDescent(TFrame& frame) {
        platform::FolderEntry entry;
        uint32_t error = 0;
        while (frame.reader->Next(entry, &error)) {
            if (IsDotEntry(entry.name)) continue;
            frame.empty = false;
            if (frame.left.count(entry.inode) != 0) continue;
            if (IsRealDirectory(entry.attributes)) {
                TakeAll();
                if (Descend(frame, entry)) return true;
                continue;
            }
            Hand(frame.reader->Handle(), entry);
        }
        TakeAll();
        if (error != platform::kErrorSuccess) {
            frame.empty = false;
            ++left_;
            handler_.Left(path_, Because("cannot be listed completely", error));
        }
        return false;
    }

    // A file handed over, and what is needed to take its result.
    struct TFileDone {
        std::function<bool()> take;
        std::exception_ptr error;  // raised by the handler's work
        std::string name;
        uint64_t inode = 0;
        std::string path;
    };

    // Hands a file of the deepest folder to the handler; with files in
    // flight its result is taken later, in listing order.
    void Hand(int folder, const platform::FolderEntry& entry) {
        const platform::EntryAt file{folder, entry.name, PathOf(entry.name)};
        TFileDone done;
        done.name = entry.name;
        done.inode = entry.inode;
        done.path = file.path;
        try {
            TWalkHandler::TFileWork work = handler_.PrepareFile(file);
            files_.Add([work = std::move(work), done = std::move(done)]() mutable {
                try {
                    done.take = work();
                } catch (...) {
                    done.error = std::current_exception();
                }
                return std::move(done);
            });
        } catch (const EWalkStopped&) {
            stopped_ = true;
        }
        if (stopped_) StopNow();
    }

    // Takes every result still out: before the walk goes into a sub-folder
    // or leaves the deepest folder, whose handle the files use.
    void TakeAll() {
        files_.Finish();
        if (stopped_) StopNow();
    }

    // After a stop the files still in flight (each stopped at its next
    // chunk) are taken and reported; then the walk ends.
    [[noreturn]] void StopNow() {
        files_.Finish();
        throw EWalkStopped();
    }

    // A file the handler could not erase stays and the walk goes on; only a
    // stop request ends it, once the files in flight are taken.
    void Take(TFileDone done) {
        bool gone = false;
        try {
            if (done.error) std::rethrow_exception(done.error);
            gone = done.take();
        } catch (const EWalkStopped&) {
            stopped_ = true;
            return;
        } catch (const std::exception& error) {
            handler_.Left(done.path, error.what());
        }
        if (stopped_) return;
        const int folder = frames_.back().Handle();
        if (!gone || platform::SubEntryIs(folder, done.name, done.inode)) {
            frames_.back().left.insert(done.inode);
            ++left_;
        }
    }

    // A sub-folder that cannot be opened (swapped for a link, unreadable,
    // on another mount) stays, and the walk goes on in the folder it is in.
    bool Descend(TFrame& frame, const platform::FolderEntry& entry) {
        platform::FolderIdentity child;
        uint32_t error = 0;
        platform::Descriptor held =
            platform::OpenSubFolder(frame.reader->Handle(), entry.name, root_, child, &error);
        if (!held.IsOpen()) {
            handler_.Left(PathOf(entry.name), error == platform::kErrorOtherFileSystem
                                                  ? platform::ErrorText(error)
                                                  : Because("cannot be entered", error));
            frame.left.insert(entry.inode);
            ++left_;
            return false;
        }
        const size_t parentPathLength = path_.size();
        path_ = PathOf(entry.name);
        frames_.push_back(
            TFrame{entry.name, child, parentPathLength, std::move(held), nullptr, {}, true});
        return true;
    }

    // Leaves the finished deepest folder for its parent and removes it.
    void Ascend() {
        TFrame done = std::move(frames_.back());
        frames_.pop_back();
        TFrame& parent = frames_.back();
        uint32_t error = platform::kErrorInvalidHandle;
        if (parent.Handle() < 0) {
            // Only the very folder that was left will do: a child moved
            // elsewhere meanwhile has another parent, and nothing there is
            // ours.
            if (done.Handle() >= 0) {
                parent.held = platform::OpenParentFolder(done.Handle(), parent.identity, &error);
            }
            if (parent.Handle() < 0) throw platform::EOSError(error, path_);
        }
        done.CloseHandles();
        const std::string donePath = path_;
        path_.resize(done.parentPathLength);
        if (platform::RemoveSubFolder(parent.Handle(), done.name, done.identity, &error)) {
            handler_.Removed(donePath);
            return;
        }
        parent.left.insert(done.identity.inode);
        // A folder that still holds something was reported through what it holds.
        if (error != platform::kErrorDirNotEmpty) {
            ++left_;
            handler_.Left(donePath, Because("cannot be removed", error));
        }
    }

    // Closes the handles of the highest folders once more than
    // kMaxOpenListings folders hold one, so the descriptors stay bounded at
    // any depth. The folders holding one are always the deepest few (a
    // folder gets one when the walk goes into it or comes back to it), so
    // only those are looked at, and a deep tree costs no more per step.
    void BoundOpenHandles() {
        const size_t from =
            frames_.size() > kMaxOpenListings + 1 ? frames_.size() - kMaxOpenListings - 1 : 0;
        size_t open = 0;
        for (size_t i = from; i < frames_.size(); ++i) open += frames_[i].Handle() >= 0 ? 1 : 0;
        for (size_t i = from; i < frames_.size() && open > kMaxOpenListings; ++i) {
            if (frames_[i].Handle() >= 0) {
                frames_[i].CloseHandles();
                --open;
            }
        }
    }

    std::string PathOf(const std::string& name) const { return JoinPath(path_, name); }

    const platform::FolderIdentity root_;
    const int rootHandle_;  // the listed folder's, borrowed from the caller
    TWalkHandler& handler_;
    std::string path_;  // full path of the deepest folder, for reports
    std::vector<TFrame> frames_;
    size_t left_ = 0;
    bool stopped_ = false;  // a file's result said stop
    // Last: it waits for the files in flight, which use the frames'
    // handles, before anything else goes.
    TOrderedJobs<TFileDone> files_;
};

// Hands every entry to a plain function, for callers that need no reports.
class TFunctionHandler : public TWalkHandler {
  public:
    explicit TFunctionHandler(const WipeFileFn& wipeFile) : wipeFile_(wipeFile) {}
    bool WipeFile(const platform::EntryAt& file) override { return wipeFile_(file); }

  private:
    const WipeFileFn& wipeFile_;
};

platform::HeldFolder HoldListedFolder(const std::string& folderPath) {
    uint32_t error = 0;
    platform::HeldFolder folder = platform::HeldFolder::Hold(folderPath, error);
    if (!folder.IsHeld()) throw platform::EOSError(error, folderPath);
    return folder;
}

// Walks a held listed folder; returns whether it held no entry at all.
bool WalkHeldFolder(const platform::HeldFolder& folder, const std::string& folderPath,
                    TWalkHandler& handler, size_t* left = nullptr) {
    if (!folder.IsHeld()) throw platform::EOSError(platform::kErrorInvalidHandle, folderPath);
    TWalk walk(folder, folderPath, handler);
    const bool empty = walk.Run();
    if (left) *left = walk.LeftCount();
    return empty;
}

}  // namespace

std::string JoinPath(const std::string& parent, const std::string& name) {
    if (!parent.empty() && parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

void WipeFolder(const std::string& folderPath, TWalkHandler& handler) {
    platform::HeldFolder folder = HoldListedFolder(folderPath);
    if (WalkHeldFolder(folder, folderPath, handler)) folder.Remove();
}

void WipeFolder(const std::string& folderPath, const WipeFileFn& wipeFile) {
    TFunctionHandler handler(wipeFile);
    WipeFolder(folderPath, handler);
}

TWalkResult EraseHeldFolder(platform::HeldFolder& folder, const std::string& path,
                            TWalkHandler& handler) {
    TWalkResult result;
    try {
        WalkHeldFolder(folder, path, handler, &result.left);
        uint32_t error = 0;
        if (folder.Remove(&error)) {
            result.removed = true;
            handler.Removed(path);
            return result;
        }
        if (error == platform::kErrorFileNotFound || error == platform::kErrorEntryReplaced) {
            // Renamed away or replaced by another entry while it was walked:
            // its name is no longer ours to remove.
            result.moved = true;
        } else if (error != platform::kErrorDirNotEmpty) {
            // A folder that still holds something was reported through what it holds.
            ++result.left;
            handler.Left(path, Because("cannot be removed", error));
        }
    } catch (const EWalkStopped&) {
        result.stopped = true;
        result.endedBy = EWalkStopped().what();
        handler.Stopped(result.endedBy);
    } catch (const std::exception& error) {
        result.endedBy = error.what();
        handler.Stopped(result.endedBy);
    } catch (...) {
        result.endedBy = "unexpected error";
        handler.Stopped(result.endedBy);
    }
    return result;
}

bool EraseFolderRow(const std::string& folderPath, TWalkHandler& handler) {
    uint32_t error = 0;
    platform::HeldFolder folder = platform::HeldFolder::Hold(folderPath, error);
    if (!folder.IsHeld()) {
        if (error == platform::kErrorFileNotFound) return true;
        handler.Stopped(platform::EOSError(error, folderPath).what());
        return false;
    }
    return EraseHeldFolder(folder, folderPath, handler).removed;
}

bool EraseFolderRow(const std::string& folderPath, const WipeFileFn& wipeFile) {
    TFunctionHandler handler(wipeFile);
    return EraseFolderRow(folderPath, handler);
}

}  // namespace walk
