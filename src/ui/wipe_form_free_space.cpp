// Wipe Free Space as the window drives it: the folder, the confirmation, the
// engine on a worker thread with the progress box, and what it did.
#include <QEventLoop>
#include <exception>
#include <thread>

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
    options.stopRequested = [this] { return FCancelled.load(); };
    // The engine reports a few times a second at most: every report crosses.
    options.onProgress = [this](const shred::TFreeSpaceProgress& progress, bool&) {
        QMetaObject::invokeMethod(this, [this, progress] { ShowFreeSpaceProgress(progress); });
    };
    shred::TFreeSpaceReport report;
    bool completed = false;

    const TInputLock lock(this);
    TProgressBox& box = BeginRun(TRunKind::kFreeSpace);
    box.SetFile(folder, 0);
    box.SetNote(kFillingFreeSpaceNote);
    box.SetTimeLeft(-1);
    QEventLoop untilDone;
    // The quit is queued behind the worker's last progress report.
    std::thread worker([&] {
        try {
            completed = freeSpaceWipe_(path, options, report);
        } catch (const std::exception& error) {
            completed = false;
            report.cause = error.what();
        } catch (...) {
            completed = false;
            report.cause = "could not be wiped: unexpected error";
        }
        QMetaObject::invokeMethod(&untilDone, &QEventLoop::quit, Qt::QueuedConnection);
    });
    untilDone.exec();
    worker.join();
    EndRun([&] { ShowFreeSpaceOutcome(folder, completed, report); });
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
