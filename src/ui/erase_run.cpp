#include "ui/erase_run.h"

#include <QFile>
#include <exception>
#include <optional>

#include "platform/attributes.h"
#include "platform/entry.h"
#include "shred/report_text.h"
#include "walk/folder_report.h"
#include "walk/wipe_folder.h"

namespace ui {

namespace {

// Size of a regular file for the progress total; 0 for anything else. Only
// looks (a handle that opens nothing for reading or writing).
qint64 SizeOf(const std::string& path) {
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    if (!entry.IsHeld() || entry.Kind() != platform::EntryKind::kRegular) return 0;
    return static_cast<qint64>(entry.Status().size);
}

}  // namespace

// Hands the files of one folder row to the dispatch, collects what stays in
// the folder and ends the walk at the file in hand once a stop is requested.
class TRowFolderHandler : public walk::TWalkHandler {
  public:
    TRowFolderHandler(TEraseRun& run, TRowFailure& failure) : run_(run), failure_(failure) {}

    bool WipeFile(const std::string& name, const std::string& path) override {
        TWipeReport report;
        bool result = false;
        try {
            result = run_.WipeOne(name, path, true, report);
        } catch (const std::exception& error) {
            tally_.EndedAt(path, error.what(), report.leftAs);
            throw;
        }
        if (report.erased) {
            if (!report.warning.empty()) {
                run_.outcome_.warnings.push_back(
                    {path, shred::DescribeErasedWithWarning(report.warning)});
            }
        } else {
            Left(path, shred::DescribeNotErased(report));
        }
        if (report.stopped || run_.StopRequested()) throw walk::EWalkStopped();
        return result;
    }

    void Left(const std::string& path, const std::string& reason) override {
        tally_.CountLeft();
        failure_.inside.push_back({path, reason});
    }

    void Stopped(const std::string& reason) override { tally_.Stopped(reason); }

    std::string Reason() const { return tally_.Reason(run_.StopRequested()); }

  private:
    TEraseRun& run_;
    TRowFailure& failure_;
    walk::TFolderTally tally_;
};

TEraseRun::TEraseRun(TSetup setup, std::vector<TRunRow> rows, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), rows_(std::move(rows)) {
    options_.verify = setup_.verify;
    options_.onBytes = setup_.onBytes;
    options_.stopRequested = [this] { return StopRequested(); };
    outcome_.rows = static_cast<int>(rows_.size());
}

TEraseRun::~TEraseRun() {
    Wait();
}

void TEraseRun::Start() {
    worker_ = std::thread([this] { Run(); });
}

void TEraseRun::Wait() {
    if (worker_.joinable()) worker_.join();
}

bool TEraseRun::StopRequested() const {
    return setup_.stopRequested && setup_.stopRequested();
}

void TEraseRun::Run() {
    qint64 total = 0;
    for (const TRunRow& row : rows_) {
        if (row.isFile) total += SizeOf(row.path);
    }
    emit TotalKnown(total);
    const int count = static_cast<int>(rows_.size());
    for (int row = 0; row < count; ++row) {
        if (StopRequested()) {
            outcome_.cancelled = true;
            outcome_.failures.push_back(
                {row, rows_[size_t(row)].path, shred::kNotErasedStopped, {}});
            continue;
        }
        emit RowStarted(row + 1, count);
        if (const std::optional<std::string> refusal =
                shred::RefusedOperand(rows_[size_t(row)].path)) {
            outcome_.failures.push_back({row, rows_[size_t(row)].path, *refusal, {}});
            continue;
        }
        // The dispatch and the walk report their own errors; anything else
        // (memory running out) ends this row only, and Finished always comes.
        try {
            if (rows_[size_t(row)].isFile) {
                EraseFileRow(row);
            } else {
                EraseFolderRow(row);
            }
        } catch (const std::exception& error) {
            outcome_.failures.push_back({row, rows_[size_t(row)].path, error.what(), {}});
        } catch (...) {
            outcome_.failures.push_back({row, rows_[size_t(row)].path, "could not be erased", {}});
        }
    }
    // A stop that came after the last file had gone left nothing undone.
    if (StopRequested() && !outcome_.failures.empty()) outcome_.cancelled = true;
    emit Finished();
}

bool TEraseRun::WipeOne(const std::string& path, const std::string& shownPath, bool addsToTotal,
                        TWipeReport& report) {
    emit FileStarted(ShownPath(shownPath), SizeOf(path), addsToTotal);
    return setup_.dispatch(setup_.flags, path, setup_.onWipeProgress, setup_.onPassProgress,
                           options_, report);
}

// A name that names nothing (gone since it was listed, or typed into the
// open dialog) is passed over: there is nothing left to erase. Anything else
// under the name goes to the dispatch, which refuses what is not a file (a
// FIFO, a folder) and says so, so that it is reported as staying.
void TEraseRun::EraseFileRow(int row) {
    const std::string& path = rows_[size_t(row)].path;
    TWipeReport report;
    try {
        if (platform::KindOf(path) == platform::EntryKind::kMissing) {
            ++outcome_.erased;
            return;
        }
        WipeOne(path, path, false, report);
    } catch (const std::exception& error) {
        report.erased = false;
        report.cause = error.what();
    }
    if (report.erased) {
        ++outcome_.erased;
        if (!report.warning.empty()) {
            outcome_.warnings.push_back({path, shred::DescribeErasedWithWarning(report.warning)});
        }
        return;
    }
    outcome_.failures.push_back({row, path, shred::DescribeNotErased(report), {}});
}

// A folder that is not there is passed over like a missing file; one the
// walk would refuse outright gets the plain reason.
void TEraseRun::EraseFolderRow(int row) {
    const std::string& path = rows_[size_t(row)].path;
    if (platform::KindOf(path) == platform::EntryKind::kMissing) {
        ++outcome_.erased;
        return;
    }
    if (const std::optional<std::string> refusal = walk::RefusedFolder(path)) {
        outcome_.failures.push_back({row, path, *refusal, {}});
        return;
    }
    TRowFailure failure{row, path, {}, {}};
    TRowFolderHandler handler(*this, failure);
    if (walk::EraseFolderRow(path, handler)) {
        ++outcome_.erased;
        return;
    }
    failure.reason = handler.Reason();
    outcome_.failures.push_back(std::move(failure));
}

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString ShownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString ReportLineText(const TReportLine& line, const QString& indent) {
    return indent +
           QString::fromStdString(shred::Printable(line.path) + ": " + shred::Printable(line.text));
}

}  // namespace ui
