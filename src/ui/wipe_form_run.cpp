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

#include "platform/attributes.h"
#include "ui/dialogs.h"
#include "ui/input_lock.h"
#include "ui/progress_box.h"
#include "ui/run_progress.h"
#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

// The local paths among dropped URLs, in the order they were dropped.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << url.toLocalFile();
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
        flags_, path, [this](int32_t position, bool& cancel) { WipeProgress(position, cancel); },
        [this](int32_t done, int32_t total, bool& cancel) { PassProgress(done, total, cancel); },
        options, report);
}

void TfrmWipe::WipeProgress(int32_t position, bool& cancel) {
    ReportProgress(position, position);
    if (FCancelled) cancel = true;
}

void TfrmWipe::PassProgress(int32_t passesDone, int32_t passesTotal, bool& cancel) {
    ReportProgress(passesDone, passesTotal > 0 ? passesDone * 100 / passesTotal : 100);
    if (FCancelled) cancel = true;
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
    for (int row = 0; row < list_.RowCount(); ++row) {
        const TEraseRow& entry = list_.Row(row);
        rows.push_back({NativePath(entry.Path), entry.Type == kFileType});
    }
    TEraseRun::TSetup setup;
    // Every file starts its own sequence of positions.
    setup.dispatch = [this](const TMethodFlags& flags, const std::string& path,
                            const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                            const TWipeOptions& options, TWipeReport& report) {
        lastPosition_ = -1;
        return dispatch_(flags, path, onWipe, onPass, options, report);
    };
    setup.flags = flags_;
    setup.verify = verify_;
    setup.onWipeProgress = [this](int32_t position, bool& cancel) {
        WipeProgress(position, cancel);
    };
    setup.onPassProgress = [this](int32_t done, int32_t total, bool& cancel) {
        PassProgress(done, total, cancel);
    };
    setup.stopRequested = [this] { return FCancelled.load(); };
    std::unique_ptr<TRunProgress> progress;  // outlives the run's worker
    setup.onBytes = [&progress](int32_t pass, int32_t passes, int64_t done, int64_t size) {
        progress->Wrote(pass, passes, done, size);
    };
    TEraseRun run(std::move(setup), std::move(rows));

    const TInputLock lock(this);
    TProgressBox* box = &BeginRun(TRunKind::kErase);
    progress = std::make_unique<TRunProgress>(
        *box, PassesOfMethod(static_cast<TWipingMethod>(StoredMethod())));
    connect(&run, &TEraseRun::TotalKnown, progress.get(), &TRunProgress::AddFiles);
    connect(&run, &TEraseRun::RowStarted, box, &TProgressBox::SetItem);
    connect(&run, &TEraseRun::FileStarted, progress.get(), &TRunProgress::BeginFile);
    QEventLoop untilDone;
    connect(&run, &TEraseRun::Finished, &untilDone, &QEventLoop::quit);
    run.Start();
    untilDone.exec();
    run.Wait();
    EndRun([&] { ShowOutcome(run.Outcome()); });
}

TProgressBox& TfrmWipe::BeginRun(TRunKind kind) {
    FCancelled = false;
    closeWaiting_ = false;
    running_ = kind;
    if (!progressBox_) {
        progressBox_ = new TProgressBox(this);
        connect(progressBox_, &TProgressBox::cancelRequested, this, &TfrmWipe::CancelRun);
    }
    progressBox_->Start();
    return *progressBox_;
}

void TfrmWipe::EndRun(const std::function<void()>& showOutcome) {
    progressBox_->Finish();
    running_ = TRunKind::kNone;
    showOutcome();
    if (closeWaiting_) {
        closeWaiting_ = false;
        close();
    }
}

void TfrmWipe::CancelRun() {
    if (!Busy()) return;
    FCancelled = true;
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

// "Erasing complete!" only when every row is gone; otherwise every row that
// stays is listed with the reason, and those rows become the selection.
void TfrmWipe::ShowOutcome(const TRunOutcome& outcome) {
    SelectRowsOf(outcome.failures);
    if (outcome.failures.empty() && outcome.warnings.empty() && !outcome.cancelled) {
        dialogs_.Information(this, kErasingCompleteMessage);
        return;
    }
    QString summary;
    if (outcome.cancelled) {
        summary = kErasingCancelledMessage.arg(outcome.erased).arg(outcome.rows);
    } else if (!outcome.failures.empty()) {
        summary = kErasedSomeMessage.arg(outcome.erased).arg(outcome.rows);
    } else {
        summary = kErasedWithWarningsMessage;
    }
    QStringList details;
    if (!outcome.failures.empty()) {
        details << kNotErasedHeading;
        for (const TRowFailure& failure : outcome.failures) {
            details << ReportLineText({failure.path, failure.reason});
            for (const TReportLine& line : failure.inside) {
                details << ReportLineText(line, QStringLiteral("    "));
            }
        }
    }
    if (!outcome.warnings.empty()) {
        if (!details.isEmpty()) details << QString();
        details << kWarningsHeading;
        for (const TReportLine& line : outcome.warnings) details << ReportLineText(line);
    }
    dialogs_.Result(this, summary, details.join(QLatin1Char('\n')));
}

void TfrmWipe::SelectRowsOf(const std::vector<TRowFailure>& failures) {
    QItemSelection rows;
    for (const TRowFailure& failure : failures) {
        rows.select(list_.index(failure.row, 0), list_.index(failure.row, kEraseListColumns - 1));
    }
    gvConvert->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

// --- Dropped files and folders -------------------------------------------

void TfrmWipe::dragEnterEvent(QDragEnterEvent* event) {
    if (!Busy() && !LocalPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TfrmWipe::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (Busy() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ListFromDisk(paths);
}

}  // namespace ui
