/*
 * Erases one row and turns what happened into its outcome. A file row goes through WipeOne to the
 * dispatch, which is shred::WipeFile unless the options supply one. A folder row is held again,
 * checked against the identity seen, and handed to walk::EraseHeldFolder with a TFolderWalker as
 * its handler. The walker opens a TFileFunnel lane for each file when PrepareFile is called and
 * erases the file through that lane. During the walk, each file's warnings, left entries, counts
 * and kept entries reach the eraser's outcome only through the funnel, so they land in listing
 * order and one at a time. ListRow and RowFileSize only look at a path and erase nothing.
 */
#include "erase/erase_row.h"

#include <exception>
#include <optional>
#include <utility>

#include "erase/erase_rows.h"
#include "erase/file_funnel.h"
#include "erase/progress_meter.h"
#include "erase/row_check.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "shred/dispatch.h"
#include "shred/methods.h"
#include "shred/report_text.h"
#include "walk/folder_report.h"
#include "walk/wipe_folder.h"

namespace erasure {

namespace {

using Clock = std::chrono::system_clock;

// The reason given for every kChanged verdict here, whether the engine reported the change for a
// file or a folder held again no longer matches the identity seen.
constexpr const char* kChangedReason = "changed since it was listed";

// The overrides OnFile and OnFolder receive the entry TRowWork holds, and the eraser fills
// outcome_ through Finish, Count and Keep.
class TRowEraser : public TRowWork {
  public:
    TRowEraser(const TRow& row, const TEraseOptions& options, TEraseHandler& handler)
        : TRowWork(row, options, handler) {
        // The method's flags are chosen once here and passed unchanged to every file this row
        // erases.
        flags_.Select(options.method);
        // An empty options.dispatch falls back to shred::WipeFile with the same arguments. WipeOne
        // ignores the dispatch's bool result and reads only the report.
        dispatch_ =
            options.dispatch
                ? options.dispatch
                : TWipeDispatch([](const TMethodFlags& flags, const platform::EntryAt& file,
                                   const TWipeProgressEvent& onWipe,
                                   const TPassProgressEvent& onPass,
                                   const TWipeOptions& wipeOptions, TWipeReport& report) {
                      return shred::WipeFile(flags, file, onWipe, onPass, wipeOptions, report);
                  });
    }

  private:
    // A folder is checked against the identity of the entry already held before its walk begins.
    void OnFolder(platform::HeldEntry& entry) override { EraseFolder(IdentityOf(entry)); }
    void OnFile(platform::HeldEntry& entry) override { EraseFile(entry); }

    // A file row is reached again by its path; the held entry supplies the kind, the size and the
    // identity the engine is given.
    void EraseFile(const platform::HeldEntry& entry) {
        TEntry done = WipeOne(platform::EntryAt::ByPath(row_.path), entry.Kind(),
                              static_cast<uint64_t>(entry.Status().size), IdentityOf(entry));
        // The row's outcome takes leftAs and each warning paired with the path, then the verdict,
        // then the counts. Keep comes last because done is moved into it.
        outcome_.leftAs = done.leftAs;
        for (const std::string& warning : done.warnings) {
            outcome_.warnings.push_back({done.path, warning});
        }
        Finish(done.verdict, done.reason);
        Count(done);
        Keep(std::move(done));
    }

    // Hands one file to its method; the name is held again there and must
    // still lead to expected. handler hears of this file alone (a lane, when
    // several are in flight), and onBytes is its byte progress.
    TEntry WipeOne(const platform::EntryAt& file, platform::EntryKind kind, uint64_t size,
                   const std::optional<TIdentity>& expected) {
        return WipeOne(file, kind, size, expected, handler_, options_.wipe.onBytes);
    }

    // Builds the entry around one dispatch call and lets no exception out: anything raised becomes
    // a not-erased report. It is const and writes nothing of the eraser, which lets the folder
    // walk call it from workers, each with its own lane as handler.
    TEntry WipeOne(const platform::EntryAt& file, platform::EntryKind kind, uint64_t size,
                   const std::optional<TIdentity>& expected, TEraseHandler& handler,
                   const TBytesProgressEvent& onBytes) const {
        const std::string& path = file.path;
        TEntry entry;
        entry.path = path;
        entry.kind = EntryKindOf(kind);
        // Only a regular file carries a size and a method. Any other kind gets size 0 and no
        // method, which later also makes verified false and passes 0.
        entry.size = kind == platform::EntryKind::kRegular ? size : 0;
        entry.started = Clock::now();
        if (kind == platform::EntryKind::kRegular) entry.method = options_.method;
        handler.FileStarted(path, entry.size);
        TWipeOptions wipe = options_.wipe;
        wipe.onBytes = onBytes;
        // The identity goes to the engine as a (device, inode) pair; without expected, no identity
        // is passed.
        if (expected) wipe.expected = std::make_pair(expected->device, expected->inode);
        TWipeReport report;
        // Holds the last pass count the engine announced, used for a file that fails partway.
        int32_t passesDone = 0;
        const TWipeProgressEvent onWipe = [&handler](int32_t position, bool& cancel) {
            handler.WipeProgress(position, cancel);
        };
        const TPassProgressEvent onPass = [&handler, &passesDone](int32_t done, int32_t total,
                                                                  bool& cancel) {
            passesDone = done;
            handler.PassProgress(done, total, cancel);
        };
        try {
            dispatch_(flags_, file, onWipe, onPass, wipe, report);
        } catch (const std::exception& error) {
            // A method that said why before it raised is taken at its word.
            report.erased = false;
            if (report.cause.empty()) report.cause = error.what();
        } catch (...) {
            report.erased = false;
            if (report.cause.empty()) report.cause = "could not be erased: unexpected error";
        }
        entry.ended = Clock::now();
        entry.leftAs = report.leftAs;
        // A file that stays writable is warned of whatever became of it.
        if (!report.modeNotRestored.empty()) entry.warnings.push_back(report.modeNotRestored);
        // For example, a file erased with no warning and its mode restored gets kErased. The same
        // file with modeNotRestored set gets kErasedWithWarnings, because that warning was pushed
        // first.
        if (report.erased) {
            if (!report.warning.empty()) entry.warnings.push_back(report.warning);
            entry.verdict =
                entry.warnings.empty() ? TVerdict::kErased : TVerdict::kErasedWithWarnings;
            // verified is claimed only when verify was asked and a method ran, so a non-regular
            // entry is never verified.
            entry.verified = options_.wipe.verify && entry.method.has_value();
            entry.passes = entry.method ? PassesOf(*entry.method) : 0;
        } else if (report.changed) {
            entry.verdict = TVerdict::kChanged;
            entry.reason = kChangedReason;
        } else {
            // A stop gives kStopped and anything else kNotErased, described from the whole report.
            // For example, an overwrite stopped after announcing pass 2 of 3 keeps passes 2.
            entry.verdict = report.stopped ? TVerdict::kStopped : TVerdict::kNotErased;
            entry.reason = shred::DescribeNotErased(report);
            // Only an overwriting method reports passes as it finishes them.
            entry.passes = shred::MethodOf(options_.method).runner == shred::TRunner::kOverwrite
                               ? passesDone
                               : 0;
        }
        return entry;
    }

    // Only erased verdicts count. A folder adds to folders; every other kind adds one file and its
    // size, which is 0 for a non-regular entry.
    void Count(const TEntry& entry) {
        if (entry.verdict != TVerdict::kErased && entry.verdict != TVerdict::kErasedWithWarnings) {
            return;
        }
        if (entry.kind == TEntryKind::kFolder) {
            ++outcome_.folders;
        } else {
            ++outcome_.files;
            outcome_.bytes += entry.size;
        }
    }

    // Defined below, once TFolderWalker is complete. The friend declaration lets the walker call
    // WipeOne, Count and Keep and reach outcome_.
    void EraseFolder(const TIdentity& seen);
    void FinishFolder(const walk::TWalkResult& result);
    friend class TFolderWalker;

    // Both fields are set in the constructor and only read afterwards.
    TMethodFlags flags_;
    TWipeDispatch dispatch_;
};

// Hands the files of a folder row to their method one by one, and keeps
// the account of what stays in the row's outcome.
class TFolderWalker : public walk::TWalkHandler {
  public:
    // funnel_ reports to the row's own handler and byte callback, and answers lanes out of view
    // from the row's stop request.
    TFolderWalker(TRowEraser& eraser, size_t filesInFlight)
        : eraser_(eraser),
          filesInFlight_(filesInFlight),
          funnel_(eraser.handler_, eraser.options_.wipe.onBytes,
                  eraser.options_.wipe.stopRequested) {}

    // The one-at-a-time path: the file is prepared, erased and accounted for at once on the
    // calling thread.
    bool WipeFile(const platform::EntryAt& file) override { return PrepareFile(file)()(); }

    size_t FilesInFlight() const override { return filesInFlight_; }

    // The file's erase runs on a worker, heard of through a lane of its
    // own; the account of it is kept back on the walk's thread, in listing
    // order. Nothing raised in the work is lost: it comes out where the
    // result is taken, after the lane is closed.
    TFileWork PrepareFile(const platform::EntryAt& file) override {
        // The lane is opened before the work is handed out, so lanes queue in the order
        // PrepareFile is called, whatever order the workers finish in.
        std::shared_ptr<TFileFunnel::TLane> lane = funnel_.Open();
        return [this, file, lane]() -> std::function<bool()> {
            // A file whose turn comes after a stop is not begun, and not
            // reported: the rest of the folder is left as it is.
            if (eraser_.StopRequested()) {
                return [this, lane]() -> bool {
                    funnel_.Close(lane);
                    throw walk::EWalkStopped();
                };
            }
            // The error is carried to the account step so the lane still gets closed; an unclosed
            // lane would keep every later lane out of view.
            std::optional<TEntry> entry;
            std::exception_ptr error;
            try {
                entry = Erase(file, *lane);
            } catch (...) {
                error = std::current_exception();
            }
            // mutable so Account can move entry out of the closure.
            return [this, lane, entry = std::move(entry), error]() mutable {
                return Account(lane, std::move(entry), error);
            };
        };
    }

    // Left and Removed go through Note, so their entries fall between those of the files listed
    // before and after them.
    void Left(const std::string& path, const std::string& reason) override {
        funnel_.Note([this, path, reason] {
            eraser_.outcome_.left.push_back({path, reason});
            // A left entry is recorded both in outcome_.left and as a folder entry that is not
            // erased, so Count never adds it.
            TEntry entry = FolderEntry(path);
            entry.verdict = TVerdict::kNotErased;
            entry.reason = reason;
            eraser_.Keep(std::move(entry));
        });
    }

    void Removed(const std::string& path) override {
        funnel_.Note([this, path] {
            TEntry entry = FolderEntry(path);
            eraser_.Count(entry);
            eraser_.Keep(std::move(entry));
        });
    }

  private:
    // Nothing when the file went since the listing was read: nothing is
    // left to erase.
    std::optional<TEntry> Erase(const platform::EntryAt& file, TFileFunnel::TLane& lane) const {
        // A file gone since the listing gives nothing at all. Any other failure to hold it gives a
        // not-erased entry carrying the platform's text for the error.
        uint32_t error = 0;
        const platform::HeldEntry held = platform::HeldEntry::Hold(file, error);
        if (!held.IsHeld() && error == platform::kErrorFileNotFound) return std::nullopt;
        if (!held.IsHeld()) return NotHeld(file.path, error);
        // The lane is both the handler and the byte progress, so a file out of view keeps its
        // calls until its turn.
        return eraser_.WipeOne(file, held.Kind(), static_cast<uint64_t>(held.Status().size),
                               IdentityOf(held), lane, lane.BytesEvent());
    }

    bool Account(const std::shared_ptr<TFileFunnel::TLane>& lane, std::optional<TEntry> done,
                 std::exception_ptr error) {
        // A missing entry closes the lane with nothing to say and lets the walk go on. An error
        // first closes the lane so the funnel can move past it, then is rethrown here.
        if (error || !done) {
            funnel_.Close(lane);
            if (error) std::rethrow_exception(error);
            return true;
        }
        // Read before entry is moved into the closure.
        const bool erased =
            done->verdict == TVerdict::kErased || done->verdict == TVerdict::kErasedWithWarnings;
        const bool stopped = done->verdict == TVerdict::kStopped;
        // Every lane before this one is closed by now, so this is said at once.
        funnel_.Close(lane, [this, entry = std::move(*done), erased]() mutable {
            const std::string& path = entry.path;
            TOutcome& outcome = eraser_.outcome_;
            for (const std::string& warning : entry.warnings)
                outcome.warnings.push_back({path, warning});
            // A file that was not erased, whether stopped, changed or failed, is listed among what
            // stays, with its reason.
            if (!erased) outcome.left.push_back({path, entry.reason});
            eraser_.Count(entry);
            eraser_.Keep(std::move(entry));
        });
        // The stop is raised only after the lane is closed, on the file's own kStopped verdict or
        // on a stop requested meanwhile.
        if (stopped || eraser_.StopRequested()) throw walk::EWalkStopped();
        return erased;
    }

  private:
    // Both helpers stamp started and ended with one instant, since nothing is timed for these
    // entries.
    static TEntry FolderEntry(const std::string& path) {
        TEntry entry;
        entry.path = path;
        entry.kind = TEntryKind::kFolder;
        entry.started = entry.ended = Clock::now();
        return entry;
    }

    // Kind is left at its default; the reason is the platform's text for the error.
    static TEntry NotHeld(const std::string& path, uint32_t error) {
        TEntry entry;
        entry.path = path;
        entry.verdict = TVerdict::kNotErased;
        entry.reason = platform::ErrorText(error);
        entry.started = entry.ended = Clock::now();
        return entry;
    }

    TRowEraser& eraser_;
    const size_t filesInFlight_;
    TFileFunnel funnel_;
};

// The folder is held once more, as the walk needs it, and must be the one
// looked at; the walk's own result says what became of it.
void TRowEraser::EraseFolder(const TIdentity& seen) {
    uint32_t error = 0;
    platform::HeldFolder folder = platform::HeldFolder::Hold(row_.path, error);
    if (!folder.IsHeld()) {
        // A folder gone by either error means the listing no longer matches, so it gets kChanged,
        // as an identity mismatch does.
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
            return Finish(TVerdict::kChanged, kChangedReason);
        }
        return Finish(TVerdict::kNotErased, platform::ErrorText(error));
    }
    if (folder.Identity().device != seen.device || folder.Identity().inode != seen.inode) {
        return Finish(TVerdict::kChanged, kChangedReason);
    }
    // Entries are reported by full path, the folder part as listed; without
    // a readable current directory a relative one cannot be told.
    if (row_.path.front() != '/' && platform::GetCurrentDirectory().empty()) {
        return Finish(TVerdict::kNotErased,
                      "the current folder cannot be determined, so a relative path cannot be "
                      "resolved; give the full path");
    }
    // An absolute path is used as given; a relative one goes through FullPath, now that a readable
    // current directory is known.
    const std::string path = row_.path.front() == '/' ? row_.path : platform::FullPath(row_.path);
    // The files in flight are options.jobs, or, when jobs is 0, what the storage holding the
    // resolved path takes.
    TFolderWalker walker(*this, FilesInFlight(options_, path));
    FinishFolder(walk::EraseHeldFolder(folder, path, walker));
}

// The walk's result is read in a fixed order: removed, stopped, an early end, then what was left.
// The first case that applies decides.
void TRowEraser::FinishFolder(const walk::TWalkResult& result) {
    if (result.removed) {
        // A removed folder sets the verdict directly, with no reason; any warning collected from
        // its files makes it kErasedWithWarnings.
        outcome_.verdict =
            outcome_.warnings.empty() ? TVerdict::kErased : TVerdict::kErasedWithWarnings;
        return;
    }
    if (result.stopped) {
        return Finish(TVerdict::kStopped, "stopped; the rest of the folder is left as it is");
    }
    if (!result.endedBy.empty()) {
        return Finish(TVerdict::kNotErased,
                      "the walk ended early (" + result.endedBy + "); the rest is left in place");
    }
    // For example, left 1 gives "1 entry in it could not be erased" and left 3 gives "3 entries in
    // it could not be erased".
    const size_t left = result.left;
    const std::string entries =
        (left == 1 ? std::string("1 entry") : std::to_string(left) + " entries") +
        " in it could not be erased";
    // A moved folder with left 0 gets the moved text plus "; it is left where it went"; otherwise
    // the entries text follows.
    if (result.moved) {
        const std::string moved = platform::ErrorText(platform::kErrorFolderMoved);
        return Finish(TVerdict::kNotErased,
                      moved + (left == 0 ? "; it is left where it went" : "; " + entries));
    }
    if (left == 0) {
        return Finish(TVerdict::kNotErased, "the folder could not be erased and is left in place");
    }
    Finish(TVerdict::kNotErased, entries + "; the folder is left in place");
}

}  // namespace

// The eraser lives only for this call, and Run gives back its outcome.
TOutcome EraseRow(const TRow& row, const TEraseOptions& options, TEraseHandler& handler) {
    return TRowEraser(row, options, handler).Run();
}

TOutcome EraseRow(const TRow& row, const TEraseOptions& options) {
    // TEraseHandler's methods do nothing by default, so this caller learns of the erase only
    // through the outcome.
    TEraseHandler quiet;
    return EraseRow(row, options, quiet);
}

// listed is set even when nothing can be held, so RowFileSize then finds no identity and gives 0.
TRow ListRow(const std::string& path) {
    TRow row;
    row.path = path;
    row.listed = true;
    row.kind = TRowKind::kFile;
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    if (!entry.IsHeld()) return row;
    row.seen = IdentityOf(entry);
    if (entry.Kind() == platform::EntryKind::kDirectory) row.kind = TRowKind::kFolder;
    return row;
}

uint64_t RowFileSize(const TRow& row) {
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(row.path, error);
    if (!entry.IsHeld() || entry.Kind() != platform::EntryKind::kRegular) return 0;
    // For a listed row, a missing identity or one that differs from what is there now gives 0, as
    // for a file replaced since listing. An unlisted row takes the size of whatever regular file
    // is there.
    if (row.listed && (!row.seen || *row.seen != IdentityOf(entry))) return 0;
    return static_cast<uint64_t>(entry.Status().size);
}

}  // namespace erasure
