// The command-line front end of the erase layer:
//   rivuva-shred [OPTION...] [--] PATH...
// (options.h lists them.) Every path, and every path of a --files0-from
// list, becomes a row for the erase layer, as the window's rows do; this
// front end only turns outcomes into lines, a summary and a JSON record.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "erase/erase_row.h"
#include "erase/outcome.h"
#include "erase/progress_meter.h"
#include "shred/wipe_types.h"

namespace erasure {
class TJsonReport;
}

namespace cli {

constexpr int kExitAllErased = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;
// A stop signal ends the run with 128 + its number (130 for SIGINT).
constexpr int kExitSignalBase = 128;

// args excludes the program name. Failures and warnings go to err, one line
// each, "rivuva-shred: PATH: reason" (control characters in names escaped);
// the listing (-v), the summary and "--report -" go to out; progress goes to
// err only when showProgress is set and --quiet is absent. in is what
// "--files0-from -" reads (none: that is refused).
// stopSignal is polled before every chunk: once it answers a signal number,
// the file in hand is left as its method leaves it and reported, the rest is
// reported as not erased, and the status is 128 + that number.
// A write error on out or on the report makes the status at least 1.
// defaultJobs: the files in flight when --jobs does not say; the program
// passes erasure::TEraseOptions::kJobsFromDevice, and a caller whose
// stopSignal or seams count calls from one thread keeps one at a time.
// Returns the exit status.
int RunShredCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool showProgress, const std::function<int()>& stopSignal = nullptr,
                std::istream* in = nullptr, uint32_t defaultJobs = 1);

// Draws one terminal line for the file in hand, "PATH: pass 3/7, 41 %,
// 120 MiB/s": the share of all its passes, never going back, at most ten
// times a second, cleared when the file is done.
class TProgressLine {
  public:
    // The clock is the meter's (tests pass their own).
    TProgressLine(std::ostream& err, bool enabled, erasure::TProgressMeter::TClock clock = nullptr)
        : err_(err), enabled_(enabled), meter_(std::move(clock)) {}
    // A file of size bytes that its method writes passes times.
    void Begin(const std::string& path, uint64_t size, int32_t passes);
    // Something else than a file (the free-space wipe), drawn by ShowText.
    void Begin(const std::string& label);
    // The engine's bytes (TWipeOptions::onBytes).
    void Bytes(int32_t pass, int32_t passes, int64_t done, int64_t size);
    // Draws "PATH: text".
    void ShowText(const std::string& text);
    // Clears the line, so that a message can follow on a clean line.
    void End();

    static constexpr int64_t kIntervalMs = 100;

  private:
    void Draw(const std::string& text);

    std::ostream& err_;
    bool enabled_;
    erasure::TProgressMeter meter_;
    std::string path_;
    bool drawn_ = false;
    bool inFile_ = false;
    std::string shownText_;
};

// Where the lines about each path go.
class TReportLines {
  public:
    explicit TReportLines(std::ostream& err) : err_(err) {}
    void Failure(const std::string& path, const std::string& reason);
    // erased: whether the file the warning is about went.
    void Warning(const std::string& path, const std::string& warning, bool erased = true);
    // A line that is neither a failure nor a warning.
    void Note(const std::string& path, const std::string& text);
    // The warnings and failures printed so far.
    size_t Warnings() const { return warnings_; }
    size_t Failures() const { return failures_; }

  private:
    std::ostream& err_;
    size_t warnings_ = 0;
    size_t failures_ = 0;
};

// What a run counts for its summary and its record.
struct TRunTotals {
    uint64_t files = 0;    // files (and links) erased, or that would be
    uint64_t folders = 0;  // folders removed, or that would be
    uint64_t bytes = 0;
};

// What one run of the tool shares with every path it erases.
struct TRunContext {
    TWipeOptions options;
    TProgressLine& progress;
    TReportLines& lines;
    erasure::TEraseHandler& handler;  // hears every file started and every entry done
    TWipingMethod method = wmMilitary;
    bool dryRun = false;
    bool StopRequested() const { return options.stopRequested && options.stopRequested(); }
};

// How an outcome reads on the terminal: a line for each entry not erased or
// erased with a warning (ReportEntry, as each is done), then one for the row
// itself when its entries do not say it already (ReportRow). ReportOutcome
// does both from an outcome that kept its entries.
void ReportEntry(const erasure::TEntry& entry, TReportLines& lines);
void ReportRow(const erasure::TOutcome& outcome, bool entriesReported, TReportLines& lines);
void ReportOutcome(const erasure::TOutcome& outcome, TReportLines& lines);

}  // namespace cli
