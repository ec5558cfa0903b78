#include "cli/shred/shred_cli.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>

#include "cli/shred/free_space_cli.h"
#include "cli/shred/name_list.h"
#include "cli/shred/options.h"
#include "cli/shred/report_file.h"
#include "erase/dry_run.h"
#include "erase/erase_rows.h"
#include "erase/report_json.h"
#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "shred/report_text.h"

namespace cli {

using shred::Printable;

namespace {

constexpr const char* kProgram = "rivuva-shred";
constexpr const char* kVersionNumber = "1.0";

bool Erased(erasure::TVerdict verdict) {
    return verdict == erasure::TVerdict::kErased ||
           verdict == erasure::TVerdict::kErasedWithWarnings;
}

// "120 MiB/s", "1.5 MiB/s", "640 bytes/s"
std::string RateText(uint64_t bytesPerSecond) {
    if (bytesPerSecond < 1024) return std::to_string(bytesPerSecond) + " bytes/s";
    const shred::TScaledBytes scaled = shred::ScaleBytes(bytesPerSecond, 4);
    char text[32];
    std::snprintf(text, sizeof text, scaled.value < 10.0 ? "%.1f %s/s" : "%.0f %s/s", scaled.value,
                  scaled.unit);
    return text;
}

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "12 files and 3 folders erased, 4.5 MiB, method military, verify off,
// 0 warnings, 1 failure, 2.3 s"
std::string SummaryText(const TRunTotals& totals, const TOptions& options, size_t warnings,
                        size_t failures, bool stopped, double seconds) {
    std::string text =
        Counted(totals.files, "file", "files") + " and " +
        Counted(totals.folders, "folder", "folders") +
        (options.dryRun ? " would be erased, " : " erased, ") + shred::SizeText(totals.bytes) +
        ", method " + erasure::MethodName(options.method) +
        (options.verify ? ", verify on, " : ", verify off, ") +
        Counted(warnings, "warning", "warnings") + ", " + Counted(failures, "failure", "failures");
    if (stopped) text += ", stopped";
    char time[32];
    std::snprintf(time, sizeof time, ", %.1f s", seconds);
    return text + time;
}

// Hears what the erase layer does with each row: progress, the lines on
// standard error, the listing, the record, the totals. The erase layer
// calls it one call at a time, row by row in the order of the paths.
class TRunReporter : public erasure::TRowsHandler {
  public:
    TRunReporter(TProgressLine& progress, TReportLines& lines, std::ostream& out,
                 const TOptions& options, erasure::TJsonReport* json)
        : progress_(progress), lines_(lines), out_(out), options_(options), json_(json) {}

    void FileStarted(const std::string& path, uint64_t size) override {
        progress_.Begin(path, size, erasure::PassesOf(options_.method));
    }

    void EntryDone(const erasure::TEntry& entry) override {
        progress_.End();
        // A folder row's own entry carries the folder's full path.
        const bool own = entry.path == rowPath_ ||
                         (entry.kind == erasure::TEntryKind::kFolder && entry.path == rowFullPath_);
        rowOwnEntry_ = rowOwnEntry_ || own;
        rowEntries_ = true;
        ReportEntry(entry, lines_);
        if (Erased(entry.verdict)) {
            if (entry.kind == erasure::TEntryKind::kFolder) {
                ++totals_.folders;
            } else {
                ++totals_.files;
                totals_.bytes += entry.size;
            }
            if (options_.verbose) {
                out_ << Printable(entry.path) << ": "
                     << erasure::OutcomeWord(entry.verdict, options_.dryRun) << '\n';
            }
        }
        if (json_) json_->Entry(entry, own && rowFileSystem_ ? &*rowFileSystem_ : nullptr);
    }

    // A row is handed to the erase: the file system it is on, looked at
    // now, as the name is gone afterwards (nothing when the record does not
    // want it).
    void Queue(std::optional<std::string> fileSystem) { queued_.push_back(std::move(fileSystem)); }

    void RowStarted(size_t /*index*/, const erasure::TRow& row) override {
        std::optional<std::string> fileSystem;
        if (!queued_.empty()) {
            fileSystem = std::move(queued_.front());
            queued_.pop_front();
        }
        BeginRow(row.path, std::move(fileSystem));
    }

    void RowDone(size_t /*index*/, erasure::TOutcome outcome) override {
        EndRow(outcome);
        if (!outcome.Erased()) allErased_ = false;
    }

    // Every row handed back so far was erased (or would be).
    bool AllErased() const { return allErased_; }

    // A row begins: its path, and the file system it is on when the record
    // wants it.
    void BeginRow(const std::string& path, std::optional<std::string> fileSystem) {
        rowPath_ = path;
        rowFullPath_ = path.empty() || path.front() == '/' ? path : platform::FullPath(path);
        rowFileSystem_ = std::move(fileSystem);
        rowEntries_ = false;
        rowOwnEntry_ = false;
    }

    // The row is over: its own line where its entries do not say it, and
    // its own record where none of them was its own (refused, not found,
    // stopped before it began, a folder left in place). An erased row
    // always had one.
    void EndRow(const erasure::TOutcome& outcome) {
        progress_.End();
        ReportRow(outcome, rowEntries_, lines_);
        if (!json_ || rowOwnEntry_ || outcome.Erased()) return;
        erasure::TEntry row;
        row.path = outcome.path;
        row.kind = outcome.folder ? erasure::TEntryKind::kFolder : erasure::TEntryKind::kOther;
        row.verdict = outcome.verdict;
        row.reason = outcome.reason;
        row.leftAs = outcome.leftAs;
        row.started = outcome.started;
        row.ended = outcome.ended;
        json_->Entry(row, rowFileSystem_ ? &*rowFileSystem_ : nullptr);
    }

    const TRunTotals& Totals() const { return totals_; }

  private:
    TProgressLine& progress_;
    TReportLines& lines_;
    std::ostream& out_;
    const TOptions& options_;
    erasure::TJsonReport* json_;
    TRunTotals totals_;
    std::string rowPath_;
    std::string rowFullPath_;
    std::optional<std::string> rowFileSystem_;
    bool rowEntries_ = false;                        // the row had entries, each with its lines
    bool rowOwnEntry_ = false;                       // one of them was the row itself
    std::deque<std::optional<std::string>> queued_;  // of the rows handed on, not begun yet
    bool allErased_ = true;
};

// The file system of an operand, for the record; looked at before the
// erase, as the name is gone afterwards.
std::optional<std::string> FileSystemOf(const std::string& path) {
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    if (!entry.IsHeld()) return std::string();
    return entry.FileSystem().name;
}

// Erases (or, in a dry run, checks) one path. An erase is handed to the
// run, which may have several files in flight and tells the reporter of
// each in the order of the paths.
void ErasePath(const std::string& path, TRunContext& context, TRunReporter& reporter,
               erasure::TRowRun& run, bool wantFileSystem, erasure::TRunRecord& record) {
    std::optional<std::string> fileSystem;
    if (wantFileSystem) {
        fileSystem = FileSystemOf(path);
        if (!fileSystem->empty()) ++record.fileSystems[*fileSystem];
    }
    ++record.operands;
    erasure::TRow row;
    row.path = path;
    if (!context.dryRun) {
        reporter.Queue(std::move(fileSystem));
        run.Add(std::move(row));
        return;
    }
    reporter.BeginRow(path, fileSystem);
    erasure::TEraseOptions options;
    options.method = context.method;
    options.wipe = context.options;
    options.keepEntries = false;
    reporter.RowDone(0, erasure::DryRunRow(row, options, reporter));
}

// The paths of --files0-from, each erased as it is read. Its own lines go
// in order with the paths' (after the rows read before them).
bool EraseListed(std::istream& in, const std::string& listName, TRunContext& context,
                 TRunReporter& reporter, erasure::TRowRun& run, bool wantFileSystem,
                 erasure::TRunRecord& record) {
    TNameList list(in);
    std::string name;
    bool listErrors = false;
    const auto failure = [&](const std::string& what) {
        run.AddInOrder([&context, listName, what] { context.lines.Failure(listName, what); });
    };
    const auto entryFailure = [&](const std::string& what) {
        failure("entry " + std::to_string(list.Number()) + ": " + what);
        listErrors = true;
    };
    for (;;) {
        // A list can be long: once stopped, the rest is not read, and one
        // line says from where.
        if (context.StopRequested()) {
            failure("stopped; the list was not read past entry " + std::to_string(list.Number()));
            return false;
        }
        switch (list.Next(name)) {
            case TNameList::TNext::kName:
                ErasePath(name, context, reporter, run, wantFileSystem, record);
                break;
            case TNameList::TNext::kEmpty:
                entryFailure("empty name");
                break;
            case TNameList::TNext::kTooLong:
                entryFailure("name longer than " + std::to_string(TNameList::kMaxName) +
                             " bytes; skipped");
                break;
            case TNameList::TNext::kError:
                failure("cannot be read to its end");
                return false;
            case TNameList::TNext::kEnd:
                return !listErrors;
        }
    }
}

// The output streams fail only at a flush; false, with a line, when one did.
bool Written(std::ostream& out, std::ostream& err, const char* what) {
    out.flush();
    if (out) return true;
    err << kProgram << ": " << what << ": write error\n";
    return false;
}

}  // namespace

void TProgressLine::Begin(const std::string& path, uint64_t size, int32_t passes) {
    End();
    path_ = path;
    inFile_ = true;
    meter_.BeginFile(size, passes, true);
}

void TProgressLine::Begin(const std::string& label) {
    End();
    path_ = label;
}

void TProgressLine::Bytes(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    if (!inFile_) return;
    meter_.Wrote(pass, passes, done, size);
    if (!enabled_ || !meter_.Due(kIntervalMs)) return;
    const erasure::TProgressFigures figures = meter_.Figures();
    std::string text = "pass " + std::to_string(figures.pass) + "/" +
                       std::to_string(figures.passes) + ", " + std::to_string(figures.filePercent) +
                       " %";
    if (figures.bytesPerSecond > 0) text += ", " + RateText(figures.bytesPerSecond);
    Draw(text);
}

void TProgressLine::ShowText(const std::string& text) {
    if (!enabled_ || text == shownText_) return;
    shownText_ = text;
    Draw(text);
}

void TProgressLine::Draw(const std::string& text) {
    err_ << "\r\033[K" << kProgram << ": " << Printable(path_) << ": " << text << std::flush;
    drawn_ = true;
}

void TProgressLine::End() {
    if (inFile_) meter_.EndFile();
    inFile_ = false;
    shownText_.clear();
    if (!drawn_) return;
    err_ << "\r\033[K" << std::flush;
    drawn_ = false;
}

void TReportLines::Failure(const std::string& path, const std::string& reason) {
    ++failures_;
    err_ << kProgram << ": " << Printable(path) << ": " << Printable(reason) << '\n';
}

void TReportLines::Note(const std::string& path, const std::string& text) {
    err_ << kProgram << ": " << Printable(path) << ": " << Printable(text) << '\n';
}

void TReportLines::Warning(const std::string& path, const std::string& warning, bool erased) {
    ++warnings_;
    err_ << kProgram << ": " << Printable(path) << ": "
         << Printable(shred::DescribeWarning(warning, erased)) << '\n';
}

void ReportEntry(const erasure::TEntry& entry, TReportLines& lines) {
    for (const std::string& warning : entry.warnings) {
        lines.Warning(entry.path, warning, Erased(entry.verdict));
    }
    if (!Erased(entry.verdict)) lines.Failure(entry.path, entry.reason);
}

// A file row was reported by its one entry; a folder row, and a row refused
// before anything was handed on, get a line of their own.
void ReportRow(const erasure::TOutcome& outcome, bool entriesReported, TReportLines& lines) {
    if (!outcome.Erased() && (outcome.folder || !entriesReported)) {
        lines.Failure(outcome.path, outcome.reason);
    }
}

void ReportOutcome(const erasure::TOutcome& outcome, TReportLines& lines) {
    for (const erasure::TEntry& entry : outcome.entries) ReportEntry(entry, lines);
    ReportRow(outcome, !outcome.entries.empty(), lines);
}

int RunShredCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool showProgress, const std::function<int()>& stopSignal, std::istream* in,
                uint32_t defaultJobs) {
    TOptions options;
    if (const std::optional<std::string> problem = ParseArguments(args, options)) {
        err << kProgram << ": " << *problem << '\n';
        PrintUsage(err);
        return kExitUsage;
    }
    if (options.help || options.version) {
        if (options.help) {
            PrintHelp(out);
        } else {
            out << kProgram << ' ' << kVersionNumber << '\n';
        }
        return Written(out, err, "standard output") ? kExitAllErased : kExitSomeFailed;
    }
    const auto started = std::chrono::system_clock::now();

    // Every source of names and the record are opened before anything is
    // erased, so a typing error there costs nothing.
    std::ifstream listFile;
    std::istream* list = nullptr;
    if (options.files0From == "-") {
        if (!in) {
            err << kProgram << ": --files0-from -: no standard input here\n";
            return kExitSomeFailed;
        }
        list = in;
    } else if (!options.files0From.empty()) {
        listFile.open(options.files0From, std::ios::binary);
        if (!listFile) {
            err << kProgram << ": " << Printable(options.files0From) << ": cannot be read\n";
            return kExitSomeFailed;
        }
        list = &listFile;
    }
    TReportFile reportFile;
    std::ostream* reportStream = nullptr;
    if (options.report == "-") {
        reportStream = &out;
    } else if (!options.report.empty()) {
        std::string reason;
        if (!reportFile.Open(options.report, reason)) {
            err << kProgram << ": " << Printable(options.report) << ": " << Printable(reason)
                << '\n';
            return kExitSomeFailed;
        }
        reportStream = &reportFile;
    }
    std::optional<erasure::TJsonReport> json;
    if (reportStream) json.emplace(*reportStream, options.dryRun);

    TProgressLine progress(err, showProgress && !options.quiet);
    TReportLines lines(err);
    TRunReporter reporter(progress, lines, out, options, json ? &*json : nullptr);
    TRunContext context{TWipeOptions{}, progress, lines, reporter};
    context.method = options.method;
    context.dryRun = options.dryRun;
    context.options.forceLinks = options.forceLinks;
    context.options.verify = options.verify;
    context.options.clearReadOnly = options.force;
    context.options.onBytes = [&progress](int32_t pass, int32_t passes, int64_t done,
                                          int64_t size) {
        progress.Bytes(pass, passes, done, size);
    };
    if (stopSignal) context.options.stopRequested = [&stopSignal] { return stopSignal() != 0; };

    erasure::TRunRecord record;
    const bool wantFileSystem = json.has_value();
    int status = kExitAllErased;
    erasure::TEraseOptions eraseOptions;
    eraseOptions.method = options.method;
    eraseOptions.wipe = context.options;
    eraseOptions.keepEntries = false;
    eraseOptions.jobs = options.jobs > 0 ? options.jobs : defaultJobs;
    {
        erasure::TRowRun run(eraseOptions, reporter);
        for (const std::string& path : options.paths) {
            ErasePath(path, context, reporter, run, wantFileSystem, record);
        }
        if (list && !EraseListed(*list, options.files0From, context, reporter, run, wantFileSystem,
                                 record)) {
            status = kExitSomeFailed;
        }
        run.Finish();
    }
    if (!reporter.AllErased()) status = kExitSomeFailed;
    if (options.strict && lines.Warnings() > 0) status = kExitSomeFailed;
    if (!options.freeSpace.empty() && !context.StopRequested() &&
        !WipeFreeSpacePath(options.freeSpace, context)) {
        status = kExitSomeFailed;
    }
    const bool stopped = stopSignal && stopSignal() != 0;
    if (stopped) status = kExitSignalBase + stopSignal();

    const auto ended = std::chrono::system_clock::now();
    const double seconds = std::chrono::duration<double>(ended - started).count();
    const TRunTotals& totals = reporter.Totals();
    if (options.verbose || options.summary) {
        out << kProgram << ": "
            << SummaryText(totals, options, lines.Warnings(), lines.Failures(), stopped, seconds)
            << '\n';
    }
    if (json) {
        record.tool = kProgram;
        record.version = kVersionNumber;
        record.host = platform::HostName();
        record.user = platform::UserName();
        record.uid = platform::UserId();
        record.method = options.method;
        record.verify = options.verify;
        record.dryRun = options.dryRun;
        record.forceLinks = options.forceLinks;
        record.files = totals.files;
        record.folders = totals.folders;
        record.bytes = totals.bytes;
        record.warnings = lines.Warnings();
        record.failures = lines.Failures();
        record.stopped = stopped;
        record.started = started;
        record.ended = ended;
        // The status the run ends with, unless writing this record fails.
        record.exitStatus = status;
        json->Run(record);
    }
    bool allWritten = Written(out, err, "standard output");
    if (reportStream == &reportFile) {
        if (!reportFile.Close()) {
            err << kProgram << ": " << Printable(options.report) << ": "
                << (reportFile.Unnamed() ? "erased with the paths it records; no record is kept"
                                         : "write error")
                << '\n';
            allWritten = false;
        }
    }
    if (!allWritten && status == kExitAllErased) status = kExitSomeFailed;
    return status;
}

}  // namespace cli
