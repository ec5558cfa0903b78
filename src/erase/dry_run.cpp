/*
 * Works out what erasing a row would do without changing anything on disk. TDryRun plugs into
 * TRowWork's OnFile and OnFolder hooks. A file row is checked once and finished with that result.
 * A folder row is walked depth first with an explicit stack of frames: each frame checks its files
 * while listing them and queues its sub-folders for later. Every check ends in Record, which adds
 * to the outcome's counts or left list before handing the entry to Keep. At most sixteen folder
 * handles stay open, and a parent whose handle was closed is reopened through its child when the
 * walk climbs back.
 */
#include "erase/dry_run.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "erase/progress_meter.h"
#include "erase/row_check.h"
#include "platform/attributes.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "shred/methods.h"
#include "shred/report_text.h"
#include "shred/target.h"
#include "shred/three_pass.h"
#include "walk/wipe_folder.h"

namespace erasure {
namespace {

using Clock = std::chrono::system_clock;

// Reason given to a folder that would stay because something under it stays or could not be
// checked.
constexpr const char* kFolderWouldStay = "would stay: entries in it would be left";

// Folder listings include these two self and parent names; walking them would loop.
bool IsDotEntry(const std::string& name) {
    return name == "." || name == "..";
}

class TDryRun : public TRowWork {
  public:
    using TRowWork::TRowWork;

  private:
    void OnFolder(platform::HeldEntry&) override { CheckFolderRow(); }

    void OnFile(platform::HeldEntry&) override {
        // A file row is looked up by its path alone, with no folder handle, unlike files found by
        // List.
        const TEntry done = CheckFile(platform::EntryAt::ByPath(row_.path));
        Finish(done.verdict, done.reason);
        Record(done);
    }

    // Holds a file as its method would and keeps what the check says.
    TEntry CheckFile(const platform::EntryAt& file) {
        TEntry entry;
        entry.path = file.path;
        entry.started = Clock::now();
        TWipeReport report;
        shred::TTarget target(options_.wipe, &report);
        // Hold opens the file as an erase would and puts any failure details in report; nothing is
        // written.
        const uint32_t code = target.Hold(file);
        entry.kind = EntryKindOf(target.Entry().IsHeld() ? target.Entry().Kind()
                                                         : platform::EntryKind::kOther);
        // A name that cannot be resolved is still counted as erased, because only the name would
        // be removed; the verdict keeps TEntry's default.
        if (code == platform::kErrorCantResolve) {
            entry.kind = TEntryKind::kLink;  // removed as a name only
        } else if (code != platform::kErrorSuccess) {
            // Any other hold failure leaves the file, with the reason taken from what Hold put in
            // the report.
            entry.verdict = TVerdict::kNotErased;
            entry.reason = shred::DescribeNotErased(report);
        } else if (shred::MethodOf(options_.method).runner == shred::TRunner::kOverwrite &&
                   !options_.wipe.clearReadOnly &&
                   (target.Entry().Attributes() & platform::kAttrReadOnly) != 0) {
            // An overwrite method cannot write a read-only file unless clearReadOnly allows the
            // attribute to be cleared.
            entry.verdict = TVerdict::kNotErased;
            entry.reason = shred::kReadOnlyUnderStandard;
        } else {
            // Size, method and passes are filled only for files that would be erased, so only
            // these add to the byte count.
            entry.size = static_cast<uint64_t>(target.Entry().Status().size);
            entry.method = options_.method;
            entry.passes = PassesOf(options_.method);
        }
        entry.ended = Clock::now();
        return entry;
    }

    void Record(const TEntry& entry) {
        if (entry.verdict == TVerdict::kErased) {
            if (entry.kind == TEntryKind::kFolder) {
                ++outcome_.folders;
            } else {
                ++outcome_.files;
                outcome_.bytes += entry.size;
            }
        } else if (outcome_.path != entry.path) {
            outcome_.left.push_back({entry.path, entry.reason});
        }
        Keep(entry);
    }

    void Left(const std::string& path, TEntryKind kind, const std::string& reason) {
        TEntry entry;
        entry.path = path;
        entry.kind = kind;
        entry.verdict = TVerdict::kNotErased;
        entry.reason = reason;
        // A synthesized entry has no work behind it, so its start and end times are the same.
        entry.started = entry.ended = Clock::now();
        Record(entry);
    }

    // One folder on the way down: its files are checked as they are
    // listed, its sub-folders afterwards, one listing open at a time.
    struct TFrame {
        std::string path;
        platform::FolderIdentity identity;
        // Closed for the highest folders of a deep tree; a folder gets it
        // back from its child by "..", proven to be the folder left.
        platform::Descriptor held;
        std::vector<std::string> subFolders;
        size_t next = 0;
        bool left = false;  // something in it would stay, so it would too
        Clock::time_point started;
    };

    // Folders whose handle is kept open at once, for the deepest ones.
    static constexpr size_t kMaxHeldFolders = 16;

    // The folders holding a handle are always the deepest few (one gets it
    // when the walk goes into it or comes back to it), so only those are
    // looked at.
    static void BoundHeldFolders(std::vector<TFrame>& frames) {
        // Only the last kMaxHeldFolders + 1 frames are scanned. With 20 frames, from is 3 and
        // frames 3 to 19 are checked; if all 17 are open, frames[3] is closed, leaving 16.
        const size_t from =
            frames.size() > kMaxHeldFolders + 1 ? frames.size() - kMaxHeldFolders - 1 : 0;
        size_t open = 0;
        for (size_t i = from; i < frames.size(); ++i) open += frames[i].held.IsOpen() ? 1 : 0;
        // Closes the shallowest open handles first, keeping the deepest, which the walk needs
        // next.
        for (size_t i = from; i < frames.size() && open > kMaxHeldFolders; ++i) {
            if (frames[i].held.IsOpen()) {
                frames[i].held.Reset();
                --open;
            }
        }
    }

    bool List(TFrame& frame) {
        platform::FolderReader reader;
        uint32_t error = 0;
        // Listing reads through the frame's held handle, so a frame must hold one when List is
        // called.
        if (!reader.Open(frame.held.Get(), &error)) {
            Left(frame.path, TEntryKind::kFolder,
                 "cannot be listed: " + platform::ErrorText(error));
            return false;
        }
        platform::FolderEntry entry;
        while (reader.Next(entry, &error)) {
            if (IsDotEntry(entry.name)) continue;
            // On a stop, the rest of the listing is skipped and the folder is marked as staying;
            // the call still counts as listed.
            if (StopRequested()) {
                frame.left = true;
                return true;
            }
            // Sub-folders are only queued here, so one listing stays open at a time.
            if ((entry.attributes & platform::kAttrDirectory) != 0) {
                frame.subFolders.push_back(entry.name);
                continue;
            }
            const TEntry checked = CheckFile(platform::EntryAt{
                reader.Handle(), entry.name, walk::JoinPath(frame.path, entry.name)});
            if (checked.verdict != TVerdict::kErased) frame.left = true;
            Record(checked);
        }
        // Next returning false with an error means the listing broke off partway, so the folder
        // cannot be known to empty.
        if (error != platform::kErrorSuccess) {
            frame.left = true;
            Left(frame.path, TEntryKind::kFolder,
                 "cannot be listed completely: " + platform::ErrorText(error));
        }
        return true;
    }

    void CheckFolderRow() {
        outcome_.folder = true;
        uint32_t error = 0;
        // The row's folder identity is later passed to OpenSubFolder for every sub-folder that is
        // entered.
        const platform::HeldFolder root = platform::HeldFolder::Hold(row_.path, error);
        if (!root.IsHeld()) return Finish(TVerdict::kNotErased, platform::ErrorText(error));
        // Entries are named by full path, as an erase names them.
        const std::string path =
            row_.path.front() == '/' ? row_.path : platform::FullPath(row_.path);
        // The frame takes its own duplicate, so BoundHeldFolders can close it while root stays
        // held.
        platform::Descriptor rootHandle = platform::Descriptor::Duplicate(root.Handle());
        if (!rootHandle.IsOpen()) {
            return Finish(TVerdict::kNotErased, platform::ErrorText(platform::kErrorInvalidHandle));
        }
        std::vector<TFrame> frames;
        frames.push_back(
            TFrame{path, root.Identity(), std::move(rootHandle), {}, 0, false, Clock::now()});
        // If the row's own folder cannot be listed, the whole row would stay.
        if (!List(frames.back())) return Finish(TVerdict::kNotErased, kFolderWouldStay);
        while (!frames.empty()) {
            TFrame& frame = frames.back();
            // A stop prevents entering any further sub-folders but lets open frames finish and
            // report.
            if (frame.next < frame.subFolders.size() && !StopRequested()) {
                const std::string name = frame.subFolders[frame.next++];
                const std::string path = walk::JoinPath(frame.path, name);
                platform::FolderIdentity entered;
                platform::Descriptor held = platform::OpenSubFolder(
                    frame.held.Get(), name, root.Identity(), entered, &error);
                if (!held.IsOpen()) {
                    frame.left = true;
                    Left(path, TEntryKind::kFolder, platform::ErrorText(error));
                    // continue re-reads frames.back(), which matters after a push_back too,
                    // because that may move the frames and leave frame dangling.
                    continue;
                }
                frames.push_back(
                    TFrame{path, entered, std::move(held), {}, 0, false, Clock::now()});
                BoundHeldFolders(frames);
                if (!List(frames.back())) frames.back().left = true;
                continue;
            }
            // Sub-folders not entered because of a stop mean this folder would stay too.
            if (frame.next < frame.subFolders.size()) frame.left = true;  // stopped
            TEntry folder;
            folder.path = frame.path;
            folder.kind = TEntryKind::kFolder;
            folder.started = frame.started;
            folder.ended = Clock::now();
            if (frame.left) {
                // A stop is reported as kStopped rather than kNotErased, so a report can tell an
                // interrupted run from a real obstacle.
                folder.verdict = StopRequested() ? TVerdict::kStopped : TVerdict::kNotErased;
                folder.reason = StopRequested() ? shred::kNotErasedStopped : kFolderWouldStay;
            }
            const bool left = frame.left;
            // The child's handle is kept past pop_back so that the parent can be reopened through
            // it.
            const platform::Descriptor done = std::move(frame.held);
            frames.pop_back();
            // As in an erase, a folder that stays is told by what it holds
            // (and, for the row's own folder, by the row's line).
            if (!left) Record(folder);
            if (frames.empty()) {
                // Only the row's own folder reaches here; its verdict becomes the row's.
                return Finish(folder.verdict, folder.reason);
            }
            TFrame& parent = frames.back();
            // A child that would stay makes every folder above it stay as well.
            parent.left = parent.left || left;
            if (!parent.held.IsOpen()) {
                // The reopened handle is checked against the parent's saved identity; if that
                // fails, the walk ends and the row would stay.
                parent.held = platform::OpenParentFolder(done.Get(), parent.identity, &error);
                if (!parent.held.IsOpen()) {
                    return Finish(TVerdict::kNotErased, platform::ErrorText(error));
                }
            }
        }
    }
};

}  // namespace

TOutcome DryRunRow(const TRow& row, const TEraseOptions& options, TEraseHandler& handler) {
    // Builds a one-shot TDryRun for the row and returns what its Run produces.
    return TDryRun(row, options, handler).Run();
}

}  // namespace erasure
