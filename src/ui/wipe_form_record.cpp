// What the user is told around an Erase Now run: before it, what it will
// erase; after it, the record of what it did.
#include <QComboBox>
#include <QScopedValueRollback>

#include "ui/dialogs.h"
#include "ui/run_census.h"
#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

// The question opens at once; the folders are counted behind it and the
// count ends with the answer, before anything is erased (counting moves the
// process's current folder, as the run does).
bool TfrmWipe::ConfirmErase() {
    std::vector<TCensusRow> rows;
    QStringList shown;
    for (int row = 0; row < list_.RowCount(); ++row) {
        const TEraseRow& entry = list_.Row(row);
        const bool folder = entry.Type != kFileType;
        rows.push_back({NativePath(entry.Path), folder});
        shown << (folder ? tr("Folder: %1") : tr("File: %1")).arg(entry.Path);
    }
    TRunCensus census(std::move(rows), static_cast<TWipingMethod>(StoredMethod()), censusLimits_);
    census.Start();
    const QScopedValueRollback<bool> asking(confirming_, true);
    const bool yes = dialogs_.ConfirmErase(
        this, {kConfirmMessage, completeaction->currentText(), shown, &census});
    census.Stop();
    return yes;
}

void TfrmWipe::ShowRecord(const TRunOutcome& outcome, const QString& summary,
                          const QString& details, bool show) {
    lastReport_ = TRunReport(outcome, static_cast<TWipingMethod>(StoredMethod()),
                             completeaction->currentText(), verify_, summary, details);
    UpdateActions();
    if (show) dialogs_.RunResult(this, lastReport_);
}

void TfrmWipe::actLastReportExecute() {
    if (!lastReport_.IsEmpty()) dialogs_.RunResult(this, lastReport_);
}

}  // namespace ui
