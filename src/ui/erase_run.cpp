#include "ui/erase_run.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <exception>

#include "erase/erase_rows.h"
#include "shred/report_text.h"
#include "ui/erase_list.h"
#include "ui/texts.h"

namespace ui {

int TRunOutcome::Erased() const {
    int erased = 0;
    for (const TRowOutcome& row : outcomes) erased += row.outcome.Erased() ? 1 : 0;
    return erased;
}

int TRunOutcome::Left() const {
    return static_cast<int>(outcomes.size()) - Erased();
}

bool TRunOutcome::HasWarnings() const {
    for (const TRowOutcome& row : outcomes) {
        if (!row.outcome.warnings.empty()) return true;
    }
    return false;
}

// Passes what the erase layer says while it works on to the window, and
// keeps the outcomes. The erase layer calls it one call at a time, row by
// row in list order.
class TRunHandler : public erasure::TRowsHandler {
  public:
    explicit TRunHandler(TEraseRun& run) : run_(run) {}

    void RowStarted(size_t index, const erasure::TRow& row) override {
        folderRow_ = row.kind == erasure::TRowKind::kFolder;
        const int count = static_cast<int>(run_.rows_.size());
        if (!run_.StopRequested()) emit run_.RowStarted(static_cast<int>(index) + 1, count);
    }
    void RowDone(size_t index, erasure::TOutcome outcome) override {
        if (outcome.verdict == erasure::TVerdict::kStopped) run_.outcome_.cancelled = true;
        run_.outcome_.outcomes.push_back({run_.rows_[index].row, std::move(outcome)});
    }
    void FileStarted(const std::string& path, uint64_t size) override {
        emit run_.FileStarted(ShownPath(path), static_cast<qint64>(size), folderRow_);
    }
    void WipeProgress(int32_t position, bool& cancel) override {
        if (run_.setup_.onWipeProgress) run_.setup_.onWipeProgress(position, cancel);
    }
    void PassProgress(int32_t done, int32_t total, bool& cancel) override {
        if (run_.setup_.onPassProgress) run_.setup_.onPassProgress(done, total, cancel);
    }

  private:
    TEraseRun& run_;
    bool folderRow_ = false;
};

TEraseRun::TEraseRun(TSetup setup, std::vector<TRunRow> rows, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), rows_(std::move(rows)) {
    outcome_.rows = static_cast<int>(rows_.size());
}

TEraseRun::~TEraseRun() {
    Wait();
}

// Finished comes once the worker is done with the rows, also when
// something escaped them.
void TEraseRun::Start() {
    worker_.Start([this](std::stop_token) { Run(); }, [this] { emit Finished(); });
}

// Something that escaped the run itself (not one row: memory running out
// between rows) leaves the rows it did not reach not erased, with its cause.
void TEraseRun::Wait() {
    worker_.Join();
    if (!worker_.Failure()) return;
    const std::string cause =
        erasure::ExceptionText(worker_.Failure(), "could not be erased: unexpected error");
    for (size_t number = outcome_.outcomes.size(); number < rows_.size(); ++number) {
        erasure::TOutcome outcome;
        outcome.path = rows_[number].item.path;
        outcome.reason = cause;
        outcome_.outcomes.push_back({rows_[number].row, std::move(outcome)});
    }
}

bool TEraseRun::StopRequested() const {
    return worker_.StopRequested();
}

void TEraseRun::Run() {
    qint64 total = 0;
    for (const TRunRow& row : rows_) {
        if (row.item.kind != erasure::TRowKind::kFolder) {
            total += static_cast<qint64>(erasure::RowFileSize(row.item));
        }
    }
    emit TotalKnown(total);
    erasure::TEraseOptions options;
    options.method = setup_.method;
    options.wipe.verify = setup_.verify;
    options.wipe.onBytes = setup_.onBytes;
    options.wipe.stopRequested = worker_.StopPoll();
    options.dispatch = setup_.dispatch;
    options.jobs = setup_.jobs;
    std::vector<erasure::TRow> items;
    items.reserve(rows_.size());
    for (const TRunRow& row : rows_) items.push_back(row.item);
    TRunHandler handler(*this);
    // The erase layer reports every failure in the outcome; anything else
    // (memory running out) reaches the worker, and Wait reports the rows
    // not reached with it.
    erasure::EraseRows(items, options, handler);
}

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString ShownPath(const std::string& path) {
    return ShownPathOf(path);
}

QString ReportLineText(const erasure::TLine& line, const QString& indent) {
    return indent + ShownPathOf(shred::Printable(line.path) + ": " + shred::Printable(line.text));
}

// Whether the entry at path went with its row: not when the row stays by
// that very path, nor when the path is among those the row left.
namespace {
bool Went(const erasure::TOutcome& done, const std::string& path) {
    if (done.Erased()) return true;
    if (path == done.path) return false;
    return std::none_of(done.left.begin(), done.left.end(),
                        [&path](const erasure::TLine& left) { return left.path == path; });
}
}  // namespace

QString ResultSummary(const TRunOutcome& outcome) {
    const int erased = outcome.Erased();
    if (outcome.cancelled) return kErasingCancelledMessage.arg(erased).arg(outcome.rows);
    if (outcome.Left() > 0) return kErasedSomeMessage.arg(erased).arg(outcome.rows);
    if (outcome.HasWarnings()) return kErasedWithWarningsMessage;
    return {};
}

// Rows whose names led nowhere get a heading of their own; every other row
// that stays is listed with its reason, the entries it left below it, and
// the name its file is left under when that is not said already.
QString ResultDetails(const TRunOutcome& outcome) {
    const QString indent = QStringLiteral("    ");
    QStringList notErased;
    QStringList notFound;
    QStringList warnings;
    for (const TRowOutcome& row : outcome.outcomes) {
        const erasure::TOutcome& done = row.outcome;
        for (const erasure::TLine& line : done.warnings) {
            warnings << ReportLineText(
                {line.path, shred::DescribeWarning(line.text, Went(done, line.path))});
        }
        if (done.Erased()) continue;
        if (done.verdict == erasure::TVerdict::kNotFound) {
            notFound << ShownPath(shred::Printable(done.path));
            continue;
        }
        notErased << ReportLineText({done.path, done.reason});
        if (!done.leftAs.empty() && done.reason.find(done.leftAs) == std::string::npos) {
            notErased << ReportLineText({done.leftAs, kLeftoverNote.toStdString()}, indent);
        }
        for (const erasure::TLine& line : done.left) notErased << ReportLineText(line, indent);
    }
    QStringList details;
    const auto section = [&details](const QString& heading, const QStringList& lines) {
        if (lines.isEmpty()) return;
        if (!details.isEmpty()) details << QString();
        details << heading << lines;
    };
    section(kNotErasedHeading, notErased);
    section(kNotFoundHeading, notFound);
    section(kWarningsHeading, warnings);
    return details.join(QLatin1Char('\n'));
}

}  // namespace ui
