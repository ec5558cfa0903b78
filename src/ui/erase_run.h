// The Erase Now run off the user-interface thread: the rows are erased one
// after another, in list order, on one worker thread, by the per-file
// dispatch and the folder walk. What the worker has to say crosses to the
// window as queued signals; the window never waits for the worker except
// after its last signal.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shred/wipe_types.h"

namespace ui {

// The per-file dispatch as the window calls it, with the caller's options
// and the account of what became of the file.
using TWipeDispatch = std::function<bool(
    const TMethodFlags& flags, const std::string& path, const TWipeProgressEvent& onWipeProgress,
    const TPassProgressEvent& onPassProgress, const TWipeOptions& options, TWipeReport& report)>;

// One row as the run sees it: taken from the list when the run starts.
struct TRunRow {
    std::string path;  // native bytes
    bool isFile = false;
};

// A path with what is to be said about it, in the words of rivuva-shred.
struct TReportLine {
    std::string path;
    std::string text;
};

// A row that was not erased, or only in part.
struct TRowFailure {
    int row = 0;
    std::string path;
    std::string reason;
    std::vector<TReportLine> inside;  // entries of a folder row that stay
};

struct TRunOutcome {
    int rows = 0;
    int erased = 0;  // rows whose file or folder is gone
    bool cancelled = false;
    std::vector<TRowFailure> failures;
    std::vector<TReportLine> warnings;  // erased, but worth knowing
};

class TEraseRun : public QObject {
    Q_OBJECT
  public:
    struct TSetup {
        TWipeDispatch dispatch;
        TMethodFlags flags;  // fixed for the run: the choice is locked meanwhile
        // Read every file back after its last pass (TWipeOptions::verify).
        bool verify = false;
        TWipeProgressEvent onWipeProgress;
        TPassProgressEvent onPassProgress;
        // The engine's bytes of the file in hand, over all its passes.
        TBytesProgressEvent onBytes;
        // Polled before every row and every chunk; true stops the run.
        std::function<bool()> stopRequested;
    };

    TEraseRun(TSetup setup, std::vector<TRunRow> rows, QObject* parent = nullptr);
    // Waits for the worker: a run is never abandoned.
    ~TEraseRun() override;
    TEraseRun(const TEraseRun&) = delete;
    TEraseRun& operator=(const TEraseRun&) = delete;

    void Start();
    // Joins the worker; call after Finished.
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
    friend class TRowFolderHandler;
    void Run();
    bool StopRequested() const;
    void EraseFileRow(int row);
    void EraseFolderRow(int row);
    // Runs the dispatch on one file; reports what became of it.
    bool WipeOne(const std::string& path, const std::string& shownPath, bool addsToTotal,
                 TWipeReport& report);

    TSetup setup_;
    TWipeOptions options_;
    std::vector<TRunRow> rows_;
    TRunOutcome outcome_;
    std::thread worker_;
};

// Paths cross between the list (UTF-16) and the engine (native bytes) here.
std::string NativePath(const QString& path);
QString ShownPath(const std::string& path);

// "path: text" lines of a report, escaped as rivuva-shred escapes them.
QString ReportLineText(const TReportLine& line, const QString& indent = {});

}  // namespace ui
