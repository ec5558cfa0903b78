/*
 * Counts, on a worker thread, what a run will erase. File rows add their sizes; folder rows are
 * walked by CountFolderRow, whose tallies feed the shared figures under mutex_. The worker emits
 * Changed at most every kChangedMs while counting, and once at the end; the window reads a
 * snapshot through Figures. Limits on time, and on the file count across all folders, end the walk
 * early and mark the figures capped.
 */
#include "ui/run_census.h"

#include <QLocale>

#include "erase/progress_meter.h"
#include "ui/census_count.h"
#include "ui/progress_box.h"

namespace ui {

namespace {

// A figure reaches the box this often at most while counting.
constexpr int64_t kChangedMs = 100;

}  // namespace

TRunCensus::TRunCensus(std::vector<TCensusRow> rows, TWipingMethod method, TCensusLimits limits,
                       QObject* parent)
    : QObject(parent), rows_(std::move(rows)), method_(method), limits_(limits) {
    // The row counts are known at once; only the folder contents need the worker.
    for (const TCensusRow& row : rows_) {
        if (row.folder) {
            ++figures_.folderRows;
        } else {
            ++figures_.fileRows;
        }
    }
    figures_.counting = true;
}

TRunCensus::~TRunCensus() {
    // Runs Stop, so the worker ends before the members it reads go away.
    Stop();
}

void TRunCensus::Start() {
    worker_.Start([this](std::stop_token stop) { Count(stop); });
}

void TRunCensus::Stop() {
    worker_.Join();
}

TCensusFigures TRunCensus::Figures() const {
    // A copy taken under the lock, so the window never sees a half-updated set of figures.
    const std::lock_guard<std::mutex> lock(mutex_);
    return figures_;
}

void TRunCensus::Count(const std::stop_token& stop) {
    // One deadline for the whole count, not one per row.
    const int64_t deadline = erasure::SteadyMilliseconds() + limits_.milliseconds;
    int64_t lastChanged = 0;
    uint64_t before = 0;  // files and bytes of the folder rows already counted
    uint64_t bytesBefore = 0;
    bool capped = false;
    // Once set, capped stays set, so the loop's top check skips every later row. The file limit
    // covers all folders together: with 1,000,000 and a first folder of 600,000, the second stops
    // at 400,000.
    auto atLimit = [&](uint64_t files) {
        if (files >= limits_.files || erasure::SteadyMilliseconds() >= deadline) capped = true;
        return capped;
    };
    for (const TCensusRow& row : rows_) {
        if (stop.stop_requested() || capped) break;
        if (!row.folder) {
            // File rows meet only the check at the loop's top; no Changed is emitted for them
            // alone, and the final one carries their bytes.
            const uint64_t bytes = FileRowBytes(row.path);
            const std::lock_guard<std::mutex> lock(mutex_);
            figures_.fileRowBytes += bytes;
            continue;
        }
        uint64_t files = 0;
        uint64_t bytes = 0;
        CountFolderRow(
            row.path, method_, [&] { return stop.stop_requested() || atLimit(before + files); },
            [&](const TCensusTally& tally) {
                files = tally.files;
                bytes = tally.bytes;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    figures_.files = before + files;
                    figures_.bytes = bytesBefore + bytes;
                }
                if (erasure::SteadyMilliseconds() - lastChanged >= kChangedMs) {
                    lastChanged = erasure::SteadyMilliseconds();
                    emit Changed();
                }
            });
        // A row cut short by a limit still adds its partial tally.
        before += files;
        bytesBefore += bytes;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        figures_.counting = false;
        // A stopped count also reads as capped, so its text says "more than".
        figures_.capped = capped || stop.stop_requested();
    }
    // Emitted outside the lock: a directly connected receiver calling Figures would otherwise
    // block on the non-recursive mutex.
    emit Changed();
}

QString CensusText(const QString& method, const TCensusFigures& figures) {
    const QLocale locale;
    QStringList lines;
    lines << TRunCensus::tr("Method: %1").arg(method);
    // Only a count of exactly 1 takes the singular.
    QString rows = figures.fileRows == 1 ? TRunCensus::tr("1 file row")
                                         : TRunCensus::tr("%1 file rows").arg(figures.fileRows);
    if (figures.fileRows > 0) {
        rows += TRunCensus::tr(" (%1)").arg(ByteCountText(qint64(figures.fileRowBytes)));
    }
    rows += figures.folderRows == 1 ? TRunCensus::tr(", 1 folder row")
                                    : TRunCensus::tr(", %1 folder rows").arg(figures.folderRows);
    lines << rows;
    if (figures.folderRows > 0) {
        // The file count is grouped by the default locale.
        const QString files = locale.toString(qulonglong(figures.files));
        const QString bytes = ByteCountText(qint64(figures.bytes));
        // counting is tested before capped, so while the worker runs the text says "so far".
        if (figures.counting) {
            lines << TRunCensus::tr("In the folders: counting... %1 files, %2 so far")
                         .arg(files, bytes);
        } else if (figures.capped) {
            lines << TRunCensus::tr("In the folders: more than %1 files, more than %2")
                         .arg(files, bytes);
        } else {
            lines << TRunCensus::tr("In the folders: %1 files, %2").arg(files, bytes);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
