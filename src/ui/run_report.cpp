/*
 * Builds the report of a finished erase run from its row outcomes. The constructor fixes the run's
 * time span from the earliest start and latest end among the rows, and TotalsOf sums files,
 * folders, bytes, warnings and failures for both the text record and the JSON run object. Text
 * joins the summary, the record lines and the details, while Json writes one object per row
 * outcome and then one for the run. Save picks between the two and writes through QSaveFile, and
 * SaveReportAs wraps it with a file question and an error message.
 */
#include "ui/run_report.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <sstream>

#include "erase/report_json.h"
#include "platform/host.h"
#include "ui/dialogs.h"
#include "ui/progress_box.h"

namespace ui {

namespace {

// Formats seconds as H:MM:SS; hours are not wrapped at a day, so 90061 seconds gives "25:01:01".
QString Clock(int64_t seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The verdicts that count a row as not erased; kNotFound is not among them and is counted apart,
// in notFound.
bool LeftStanding(erasure::TVerdict verdict) {
    return verdict == erasure::TVerdict::kNotErased || verdict == erasure::TVerdict::kStopped ||
           verdict == erasure::TVerdict::kChanged;
}

// notErased and notFound count rows; files, folders, bytes, warnings and leftInside count what the
// rows report, summed over all of them.
struct TTotals {
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
    uint64_t warnings = 0;
    uint64_t notErased = 0;  // rows
    uint64_t leftInside = 0;
    uint64_t notFound = 0;
};

TTotals TotalsOf(const TRunOutcome& run) {
    TTotals totals;
    for (const TRowOutcome& row : run.outcomes) {
        const erasure::TOutcome& outcome = row.outcome;
        totals.files += outcome.files;
        totals.folders += outcome.folders;
        totals.bytes += outcome.bytes;
        totals.warnings += outcome.warnings.size();
        totals.leftInside += outcome.left.size();
        if (outcome.verdict == erasure::TVerdict::kNotFound) ++totals.notFound;
        // A row counts toward notFound or notErased but never both, since LeftStanding excludes
        // kNotFound.
        if (LeftStanding(outcome.verdict)) ++totals.notErased;
    }
    return totals;
}

}  // namespace

TRunReport::TRunReport(const TRunOutcome& outcome, TWipingMethod method, const QString& methodText,
                       bool verified, const QString& summary, const QString& details)
    : outcome_(outcome),
      method_(method),
      methodText_(methodText),
      verified_(verified),
      summary_(summary),
      details_(details) {
    // With no rows both ends stay at the moment of construction, so the time taken is zero;
    // otherwise the first row sets them and later rows can only widen the span.
    started_ = ended_ = std::chrono::system_clock::now();
    bool first = true;
    for (const TRowOutcome& row : outcome_.outcomes) {
        if (first || row.outcome.started < started_) started_ = row.outcome.started;
        if (first || row.outcome.ended > ended_) ended_ = row.outcome.ended;
        first = false;
    }
}

QStringList TRunReport::RecordLines() const {
    const TTotals totals = TotalsOf(outcome_);
    const QLocale locale;
    QStringList lines;
    lines << QObject::tr("Method: %1").arg(methodText_);
    lines << (verified_ ? QObject::tr("Verified: yes, every file was read back after its last pass")
                        : QObject::tr("Verified: no"));
    lines << QObject::tr("Files erased: %1 (%2)")
                 .arg(locale.toString(qulonglong(totals.files)),
                      ByteCountText(qint64(totals.bytes)));
    lines << QObject::tr("Folders removed: %1").arg(locale.toString(qulonglong(totals.folders)));
    lines << QObject::tr("Warnings: %1").arg(locale.toString(qulonglong(totals.warnings)));
    // The row count comes from outcome_.rows, not from the number of outcomes, so rows the run
    // never reached still count toward the total.
    QString notErased =
        QObject::tr("Not erased: %1 of %2 rows")
            .arg(locale.toString(qulonglong(totals.notErased)), locale.toString(outcome_.rows));
    // The folder part is added only when some folder left entries behind, e.g. "Not erased: 1 of 3
    // rows, 2 entries inside folders".
    if (totals.leftInside > 0) {
        notErased += QObject::tr(", %1 entries inside folders")
                         .arg(locale.toString(qulonglong(totals.leftInside)));
    }
    lines << notErased;
    lines << QObject::tr("Not found: %1").arg(locale.toString(qulonglong(totals.notFound)));
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(started_.time_since_epoch()).count());
    lines << QObject::tr("Started: %1").arg(started.toString(Qt::ISODate));
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(ended_ - started_).count();
    // Clamped at zero so an end earlier than the start shows 0:00:00 rather than a negative time.
    lines << QObject::tr("Time taken: %1").arg(Clock(std::max<int64_t>(seconds, 0)));
    return lines;
}

QString TRunReport::Text() const {
    QStringList text;
    // Each empty QString becomes a blank line after join; the details and their blank line are
    // left out when there are no details, and the text always ends with a newline.
    text << summary_ << QString() << RecordLines();
    if (!details_.isEmpty()) text << QString() << details_;
    return text.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::string TRunReport::Json() const {
    std::ostringstream out;
    erasure::TJsonReport json(out, false);
    // Row objects come first, in row order, and the run object is written last.
    for (const TRowOutcome& row : outcome_.outcomes) json.Outcome(row.outcome);
    const TTotals totals = TotalsOf(outcome_);
    erasure::TRunRecord record;
    record.tool = "rivuva";
    record.version = "1.0";
    record.host = platform::HostName();
    record.user = platform::UserName();
    record.uid = platform::UserId();
    record.method = method_;
    record.verify = verified_;
    record.files = totals.files;
    record.folders = totals.folders;
    record.bytes = totals.bytes;
    record.warnings = totals.warnings;
    // failures adds not-erased rows to entries left inside folders, while exitStatus is 1 when any
    // row was not erased or not found; e.g. no row left standing and one not found gives failures
    // 0 and exitStatus 1.
    record.failures = totals.notErased + totals.leftInside;
    record.operands = static_cast<uint64_t>(outcome_.rows);
    record.stopped = outcome_.cancelled;
    record.exitStatus = totals.notErased + totals.notFound > 0 ? 1 : 0;
    record.started = started_;
    record.ended = ended_;
    json.Run(record);
    return out.str();
}

QString TRunReport::Save(const QString& path, TReportFormat format) const {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and only replaces path on commit, so a failed write
    // leaves any earlier file at path as it was.
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray bytes =
        format == TReportFormat::kJson ? QByteArray::fromStdString(Json()) : Text().toUtf8();
    // A short write or a failed commit returns the error text; the empty string returned below
    // means success.
    if (file.write(bytes) != bytes.size() || !file.commit()) return file.errorString();
    return {};
}

bool SaveReportAs(TDialogs& dialogs, QWidget* parent, const TRunReport& report) {
    const std::optional<TReportTarget> target = dialogs.AskReportFile(parent);
    // No target means the question was dismissed: nothing is written and no message is shown.
    if (!target) return false;
    const QString error = report.Save(target->path, target->format);
    if (error.isEmpty()) return true;
    dialogs.Error(parent,
                  QObject::tr("The report could not be saved to %1: %2").arg(target->path, error));
    return false;
}

}  // namespace ui
