// The Erase Now run off the user-interface thread: the rows are erased in
// list order by the erase layer, from one worker thread (with files in
// flight, on more), and heard of one row after another.
// What the worker has to say crosses to the window as queued signals; the
// window waits for the worker only after its last signal, or after it asked
// it to stop (Cancel, the application quitting).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "erase/erase_row.h"
#include "erase/outcome.h"
#include "erase/worker.h"
#include "shred/wipe_types.h"

namespace ui {

// The per-file dispatch as the window calls it, with the caller's options
// and the account of what became of the file.
using TWipeDispatch = erasure::TWipeDispatch;

// One row as the run sees it: taken from the list when the run starts.
struct TRunRow {
    int row = 0;  // its place in the list when the run started
    erasure::TRow item;
};

// What became of one row.
struct TRowOutcome {
    int row = 0;
    erasure::TOutcome outcome;
};

struct TRunOutcome {
    int rows = 0;
    bool cancelled = false;
    std::vector<TRowOutcome> outcomes;  // one per row, in the order run

    // Rows whose file or folder was erased (with warnings or without).
    int Erased() const;
    // Rows with a verdict other than erased.
    int Left() const;
    bool HasWarnings() const;
};

class TEraseRun : public QObject {
    Q_OBJECT
  public:
    struct TSetup {
        TWipeDispatch dispatch;             // empty: the engine's
        TWipingMethod method = wmMilitary;  // fixed for the run: the choice is locked meanwhile
        // Read every file back after its last pass (TWipeOptions::verify).
        bool verify = false;
        TWipeProgressEvent onWipeProgress;
        TPassProgressEvent onPassProgress;
        // The engine's bytes of the file in hand, over all its passes.
        TBytesProgressEvent onBytes;
        // Files in flight at once (erasure::TEraseOptions::jobs); the
        // dispatch and the callbacks above are then called from that many
        // threads, one progress call at a time.
        uint32_t jobs = 1;
    };

    TEraseRun(TSetup setup, std::vector<TRunRow> rows, QObject* parent = nullptr);
    // Stops the run and waits for the worker: a run is never abandoned.
    ~TEraseRun() override;
    TEraseRun(const TEraseRun&) = delete;
    TEraseRun& operator=(const TEraseRun&) = delete;

    void Start();
    // Its stop request is the run's one stop request, polled before every
    // row and every chunk: Cancel sets it (Worker().RequestStop()).
    erasure::TWorker& Worker() { return worker_; }
    // Stops the run if it still goes on and joins the worker.
    void Wait();
    // Complete once Wait has returned.
    const TRunOutcome& Outcome() const { return outcome_; }

  signals:
    // Emitted on the worker thread; connect them queued.
    void RowStarted(int number, int count);
    // The file in hand; addsToTotal: its bytes were not in the first total.
    void FileStarted(const QString& path, qint64 size, bool addsToTotal);
    void TotalKnown(qint64 bytes);
    void Finished();

  private:
    friend class TRunHandler;
    void Run();
    bool StopRequested() const;

    TSetup setup_;
    std::vector<TRunRow> rows_;
    TRunOutcome outcome_;
    erasure::TWorker worker_;
};

// Paths cross between text (dialogs, settings) and the engine (native
// bytes) here.
std::string NativePath(const QString& path);
QString ShownPath(const std::string& path);

// The result box's summary of a run; empty when every row was erased without
// a warning ("Erasing complete!" then says it all).
QString ResultSummary(const TRunOutcome& outcome);
// The result box's details: "Not erased:" (reasons, leftovers, entries left
// inside folders), "Not found:", "Warnings:".
QString ResultDetails(const TRunOutcome& outcome);

// "path: text" lines of a report, escaped as rivuva-shred escapes them.
QString ReportLineText(const erasure::TLine& line, const QString& indent = {});

}  // namespace ui
