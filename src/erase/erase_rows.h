// A run of many rows, as both front ends have it: up to N file rows in
// flight at once, every outcome handed back in list order. A folder row
// waits for the file rows before it and is erased on its own, its walk
// with files in flight inside it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "erase/erase_row.h"
#include "erase/outcome.h"

namespace erasure {

// What a run of rows tells its caller. Every call (these and those of
// TEraseHandler) comes one at a time, in list order, as if the rows were
// erased one after another: a row's calls fall between its RowStarted and
// its RowDone. They may come from more than one thread.
class TRowsHandler : public TEraseHandler {
  public:
    // The row numbered index (from 0, in the order added) comes into view.
    virtual void RowStarted(size_t /*index*/, const TRow& /*row*/) {}
    // What became of it.
    virtual void RowDone(size_t /*index*/, TOutcome /*outcome*/) {}
};

class TRowRun {
  public:
    // options.jobs decides the files in flight (0: from the device of each
    // row); options.dispatch, wipe.onBytes and wipe.stopRequested may be
    // called from several threads at once.
    TRowRun(const TEraseOptions& options, TRowsHandler& handler);
    // Waits for the rows in flight; call Finish to hear of them.
    ~TRowRun();
    TRowRun(const TRowRun&) = delete;
    TRowRun& operator=(const TRowRun&) = delete;

    // Erases row once there is room, handing back meanwhile what is done.
    void Add(TRow row);
    // Runs step once every row added before it is done and handed back,
    // in the same order as the handler's calls (a line between rows).
    void AddInOrder(std::function<void()> step);
    // Hands back every row added, waiting for those in flight.
    void Finish();

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The whole list: Add for each row, then Finish.
void EraseRows(const std::vector<TRow>& rows, const TEraseOptions& options, TRowsHandler& handler);

// The files in flight that options ask for on the storage that holds path.
size_t FilesInFlight(const TEraseOptions& options, const std::string& path);

}  // namespace erasure
