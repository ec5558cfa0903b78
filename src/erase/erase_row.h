// The one place that erases a row and decides what became of it: both the
// window and rivuva-shred call this and only format its outcomes.
//
// Safety: the row's name is held once (its last component never followed)
// and, for a listed row, compared with the identity seen when it was
// listed; everything after acts on that held file or folder. An outcome
// comes from what the engine and the walk did, never from looking the name
// up afterwards.
#pragma once

#include <functional>
#include <string>

#include "erase/outcome.h"
#include "platform/entry.h"
#include "shred/wipe_types.h"

namespace erasure {

// The per-file dispatch, replaceable in tests: shred::WipeFile's shape. A
// file row's file comes as its path (platform::EntryAt::ByPath), a file
// inside a folder row as its bare name in the folder the walk holds
// (file.folder is valid for the call only); file.path is what reports show.
using TWipeDispatch = std::function<bool(const TMethodFlags& flags, const platform::EntryAt& file,
                                         const TWipeProgressEvent& onWipeProgress,
                                         const TPassProgressEvent& onPassProgress,
                                         const TWipeOptions& options, TWipeReport& report)>;

struct TEraseOptions {
    TWipingMethod method = wmMilitary;
    // Hard links, verify and the stop request, passed to every file.
    TWipeOptions wipe;
    // Keep every entry in TOutcome::entries (a report needs them); a caller
    // that takes them one by one through TEraseHandler::EntryDone can leave
    // this off for trees of any size.
    bool keepEntries = true;
    // Empty: shred::WipeFile.
    TWipeDispatch dispatch;
    // Files erased at once, inside a folder and in a run of rows
    // (TRowRun); kJobsFromDevice: as many as the storage takes
    // (platform/storage_jobs.h). One is a plain loop on the caller's thread.
    static constexpr uint32_t kJobsFromDevice = 0;
    uint32_t jobs = 1;
};

// What an erase tells its caller while it works. Called one call at a time,
// as if one file were erased at a time (see erase/file_funnel.h); with
// files in flight, not always on the thread that called EraseRow.
class TEraseHandler {
  public:
    virtual ~TEraseHandler() = default;
    // A file is about to be handed to its method (path as reached, size
    // when held).
    virtual void FileStarted(const std::string& /*path*/, uint64_t /*size*/) {}
    // The method's two progress callbacks for the file in hand, with the
    // engine's cancel contract.
    virtual void WipeProgress(int32_t /*position*/, bool& /*cancel*/) {}
    virtual void PassProgress(int32_t /*passesDone*/, int32_t /*passesTotal*/, bool& /*cancel*/) {}
    // One entry is done (the row's own file, or a file or folder inside a
    // folder row), in the order they were handled.
    virtual void EntryDone(const TEntry& /*entry*/) {}
};

// Erases one row: a file row by its method, a folder row by the walk, and
// tells what became of it. Never raises for anything the erase meets; every
// failure is in the outcome.
TOutcome EraseRow(const TRow& row, const TEraseOptions& options, TEraseHandler& handler);
TOutcome EraseRow(const TRow& row, const TEraseOptions& options);

// A row for a path being listed now: the kind and identity its name leads
// to (a name that leads nowhere gives a file row with no identity). Looks
// only; the last component is never followed.
TRow ListRow(const std::string& path);

// Bytes of the regular file a row names, for a progress total; 0 for
// anything else. Looks only.
uint64_t RowFileSize(const TRow& row);

}  // namespace erasure
