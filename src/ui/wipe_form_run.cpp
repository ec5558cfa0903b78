// The Erase Now run as the window drives it: the confirmation, the worker,
// the progress box, closing during a run, the result, and dropped files.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <QUrl>
#include <memory>

#include "shred/report_text.h"
#include "ui/dialogs.h"
#include "ui/input_lock.h"
#include "ui/progress_box.h"
#include "ui/run_progress.h"
#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

// The local paths among dropped URLs, in the order they were dropped, as
// the bytes the URLs percent-encode: a name that is not valid UTF-8 keeps
// its very bytes, where a round trip through text would turn them into
// replacement marks and name another file.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty()) paths.push_back(bytes.toStdString());
    }
    return paths;
}

}  // namespace

// --- Progress contract -------------------------------------------------

bool TfrmWipe::WipeFile(const std::string& path) {
    TWipeReport report;
    TWipeOptions options;
    options.verify = verify_;
    return dispatch_(
        flags_, platform::EntryAt::ByPath(path),
        [this](int32_t position, bool& cancel) { WipeProgress(position, cancel); },
        [this](int32_t done, int32_t total, bool& cancel) { PassProgress(done, total, cancel); },
        options, report);
}

void TfrmWipe::WipeProgress(int32_t position, bool& cancel) {
    ReportProgress(position, position);
    if (FCancelled()) cancel = true;
}

void TfrmWipe::PassProgress(int32_t passesDone, int32_t passesTotal, bool& cancel) {
    ReportProgress(passesDone, passesTotal > 0 ? passesDone * 100 / passesTotal : 100);
    if (FCancelled()) cancel = true;
}

// Set from BeginRun, before the worker starts, to EndRun, after it was
// joined: the worker's thread reads worker_ only while it is set.
bool TfrmWipe::FCancelled() const {
    return worker_ != nullptr && worker_->StopRequested();
}

// The engine calls back before every chunk; only a change of the position
// crosses to the window.
void TfrmWipe::ReportProgress(int32_t position, int percent) {
    if (lastPosition_.exchange(position) == position) return;
    QMetaObject::invokeMethod(this, [this, position, percent] { ShowProgress(position, percent); });
}

// The box shows the whole run in bytes (TRunProgress); the position stays
// the state the handlers keep.
void TfrmWipe::ShowProgress(int position, int /*percent*/) {
    pgbDelete->setValue(position);
}

// --- Erase Now -----------------------------------------------------------

void TfrmWipe::ActConvertExecute() {
    if (list_.RowCount() == 0) {
        dialogs_.Information(this, kAddSomethingMessage);
        return;
    }
    if (!ConfirmErase()) return;
    RunErase();
}

// The rows go to a worker thread; this thread keeps the window painting and
// shows the progress until the worker's last signal has arrived. Everything
// that could change the list, the method or start a second run is locked
// meanwhile: the window takes no input and every command returns at once.
void TfrmWipe::RunErase() {
    std::vector<TRunRow> rows;
    rows.reserve(static_cast<size_t>(list_.RowCount()));
    for (int row = 0; row < list_.RowCount(); ++row) rows.push_back({row, list_.Row(row).Item});
    TEraseRun::TSetup setup;
    // Every file starts its own sequence of positions.
    setup.dispatch = [this](const TMethodFlags& flags, const platform::EntryAt& file,
                            const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                            const TWipeOptions& options, TWipeReport& report) {
        lastPosition_ = -1;
        return dispatch_(flags, file, onWipe, onPass, options, report);
    };
    setup.method = ChosenMethod().id;
    setup.verify = verify_;
    setup.onWipeProgress = [this](int32_t position, bool& cancel) {
        WipeProgress(position, cancel);
    };
    setup.onPassProgress = [this](int32_t done, int32_t total, bool& cancel) {
        PassProgress(done, total, cancel);
    };
    setup.jobs = jobs_;
    std::unique_ptr<TRunProgress> progress;  // outlives the run's worker
    setup.onBytes = [&progress](int32_t pass, int32_t passes, int64_t done, int64_t size) {
        progress->Wrote(pass, passes, done, size);
    };
    TEraseRun run(std::move(setup), std::move(rows));

    const TInputLock lock(this);
    TProgressBox* box = &BeginRun(TRunKind::kErase, run.Worker());
    progress = std::make_unique<TRunProgress>(*box, ChosenMethod().passes);
    connect(&run, &TEraseRun::TotalKnown, progress.get(), &TRunProgress::AddFiles);
    connect(&run, &TEraseRun::RowStarted, box, &TProgressBox::SetItem);
    connect(&run, &TEraseRun::FileStarted, progress.get(), &TRunProgress::BeginFile);
    QEventLoop untilDone;
    bool finished = false;
    connect(&run, &TEraseRun::Finished, progress.get(), &TRunProgress::Flush);
    connect(&run, &TEraseRun::Finished, &untilDone, [&finished, &untilDone] {
        finished = true;
        untilDone.quit();
    });
    run.Start();
    untilDone.exec();
    // The loop ends before the run only when the application quits (every
    // event loop ends then): the run stops at its next chunk and is waited
    // for here, before anything it uses goes.
    run.Wait();
    EndRun(!finished, [&](bool show) {
        FollowLeftovers(run.Outcome());
        ShowOutcome(run.Outcome(), show);
    });
}

TProgressBox& TfrmWipe::BeginRun(TRunKind kind, erasure::TWorker& worker) {
    worker_ = &worker;
    closeWaiting_ = false;
    running_ = kind;
    if (!progressBox_) {
        progressBox_ = new TProgressBox(this);
        connect(progressBox_, &TProgressBox::cancelRequested, this, &TfrmWipe::CancelRun);
    }
    progressBox_->Start();
    return *progressBox_;
}

void TfrmWipe::EndRun(bool quitting, const std::function<void(bool show)>& takeOutcome) {
    progressBox_->Finish();
    running_ = TRunKind::kNone;
    worker_ = nullptr;
    takeOutcome(!quitting);
    if (closeWaiting_) {
        closeWaiting_ = false;
        close();
    }
}

void TfrmWipe::CancelRun() {
    if (!Busy()) return;
    worker_->RequestStop();
    progressBox_->ShowStopping();
}

void TfrmWipe::AskToStopForClose() {
    if (askingToStop_ || closeWaiting_) return;
    askingToStop_ = true;
    const bool stop =
        dialogs_.AskStop(this, IsErasing() ? kStopErasingQuestion : kStopWipingFreeSpaceQuestion);
    askingToStop_ = false;
    if (!stop) return;
    closeWaiting_ = true;
    CancelRun();
}

// A row whose file was left under a random name names that leftover from
// now on, so the next run finishes it.
void TfrmWipe::FollowLeftovers(const TRunOutcome& outcome) {
    for (const TRowOutcome& row : outcome.outcomes) {
        if (!row.outcome.leftAs.empty()) list_.RenameRow(row.row, row.outcome.leftAs);
    }
}

// "Erasing complete!" only when every row was erased; otherwise every row
// that was not is listed with the reason, and those rows become the
// selection. Kept as the last report also when it is not shown.
void TfrmWipe::ShowOutcome(const TRunOutcome& outcome, bool show) {
    SelectRowsLeft(outcome);
    QString summary = ResultSummary(outcome);
    // Every run ends in the result box with its record; one that erased
    // every row says so first.
    if (summary.isEmpty()) summary = kErasingCompleteMessage;
    ShowRecord(outcome, summary, ResultDetails(outcome), show);
}

void TfrmWipe::SelectRowsLeft(const TRunOutcome& outcome) {
    QItemSelection rows;
    for (const TRowOutcome& row : outcome.outcomes) {
        if (row.outcome.Erased()) continue;
        rows.select(list_.index(row.row, 0), list_.index(row.row, kEraseListColumns - 1));
    }
    gvConvert->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

// --- Dropped files and folders -------------------------------------------

void TfrmWipe::dragEnterEvent(QDragEnterEvent* event) {
    if (!Busy() && !LocalPaths(event->mimeData()).empty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Folders become "Folder" rows and everything else "File" rows, in the order
// dropped, under the duplicate rule of Add Files and Add Folder; each row
// takes its identity from what its name leads to now.
void TfrmWipe::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (Busy() || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    list_.AddNativePaths(paths, erasure::TRowKind::kFile);
}

}  // namespace ui
