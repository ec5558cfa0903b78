// Wipe Free Space as the window drives it: the folder, the confirmation, the
// engine on a worker thread with the progress box, and what it did.
#include <QEventLoop>

#include "erase/worker.h"
#include "shred/report_text.h"
#include "ui/dialogs.h"
#include "ui/input_lock.h"
#include "ui/progress_box.h"
#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

void TfrmWipe::actWipeFreeSpaceExecute() {
    const std::optional<QString> folder = dialogs_.SelectDirectory(this);
    if (!folder) return;
    if (!dialogs_.Confirm(this, kWipeFreeSpaceQuestion.arg(*folder))) return;
    RunFreeSpace(*folder);
}

// Locked like an erase run: the window takes no input and no command runs,
// Erase Now included, until the result was shown.
void TfrmWipe::RunFreeSpace(const QString& folder) {
    const std::string path = NativePath(folder);
    shred::TFreeSpaceOptions options;
    // The engine reports a few times a second at most: every report crosses.
    options.onProgress = [this](const shred::TFreeSpaceProgress& progress, bool&) {
        QMetaObject::invokeMethod(this, [this, progress] { ShowFreeSpaceProgress(progress); });
    };
    shred::TFreeSpaceReport report;
    bool completed = false;
    QEventLoop untilDone;
    bool finished = false;
    // Declared after everything the wipe uses, so that it is stopped and
    // joined before any of it goes, whatever way this ends.
    erasure::TWorker worker;
    options.stopRequested = worker.StopPoll();

    const TInputLock lock(this);
    TProgressBox& box = BeginRun(TRunKind::kFreeSpace, worker);
    box.SetFile(folder, 0);
    box.SetNote(kFillingFreeSpaceNote);
    box.SetTimeLeft(-1);
    // The quit is queued behind the worker's last progress report.
    worker.Start([&](std::stop_token) { completed = freeSpaceWipe_(path, options, report); },
                 [&] {
                     QMetaObject::invokeMethod(
                         &untilDone,
                         [&finished, &untilDone] {
                             finished = true;
                             untilDone.quit();
                         },
                         Qt::QueuedConnection);
                 });
    untilDone.exec();
    // Before the wipe is over only when the application quits: the wipe
    // stops at its next chunk, releases what it wrote and is waited for.
    worker.Join();
    if (worker.Failure()) {
        completed = false;
        report.cause =
            erasure::ExceptionText(worker.Failure(), "could not be wiped: unexpected error");
    }
    EndRun(!finished, [&](bool show) {
        if (show) ShowFreeSpaceOutcome(folder, completed, report);
    });
}

void TfrmWipe::ShowFreeSpaceProgress(const shred::TFreeSpaceProgress& progress) {
    if (!IsWipingFreeSpace()) return;
    progressBox_->SetNote(progress.smallFiles ? kFillingSmallGapsNote : kFillingFreeSpaceNote);
    progressBox_->SetBytes(static_cast<qint64>(progress.written),
                           static_cast<qint64>(progress.target));
    progressBox_->SetTimeLeft(progress.secondsLeft);
}

// The lines rivuva-shred --free-space prints, in a message box: what was
// written and what stayed out of reach, or why nothing is left written.
void TfrmWipe::ShowFreeSpaceOutcome(const QString& folder, bool completed,
                                    const shred::TFreeSpaceReport& report) {
    const std::string path = NativePath(folder);
    if (!completed) {
        const QString line = ReportLineText({path, shred::DescribeFreeSpaceNotWiped(report)});
        if (report.stopped) {
            dialogs_.Information(this, line);
        } else {
            dialogs_.Error(this, line);
        }
        return;
    }
    QStringList lines{kFreeSpaceWipedMessage, QString(),
                      ReportLineText({path, shred::DescribeFreeSpaceWiped(report)})};
    if (const std::string unreached = shred::DescribeFreeSpaceUnreached(report);
        !unreached.empty()) {
        lines << ReportLineText({path, unreached});
    }
    dialogs_.Information(this, lines.join(QLatin1Char('\n')));
}

}  // namespace ui
