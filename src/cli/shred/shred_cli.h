// The command-line front end of the shredding engine:
//   rivuva-shred [--method standard|military|nsa] [--force-links] [--verify] [--strict]
//                [--quiet] [--free-space DIR] [--] PATH...
// Every path goes through the same per-file dispatch as the desktop program.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "erase/outcome.h"
#include "shred/wipe_types.h"

namespace cli {

constexpr int kExitAllErased = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;
// A stop signal ends the run with 128 + its number (130 for SIGINT).
constexpr int kExitSignalBase = 128;

// args excludes the program name. Failures go to err, one line each,
// "rivuva-shred: PATH: reason" (control characters in names escaped);
// progress goes to err only when showProgress is set and --quiet is absent.
// stopSignal is polled before every chunk: once it answers a signal number,
// the file in hand is left as its method leaves it and reported, the rest is
// reported as not erased, and the status is 128 + that number.
// Returns the exit status.
int RunShredCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool showProgress, const std::function<int()>& stopSignal = nullptr);

// Draws "PATH: NN%" on one terminal line, redrawn only when the number changes.
class TProgressLine {
  public:
    TProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
    void Begin(const std::string& path);
    void Show(int percent);
    // Draws "PATH: text" instead of a percentage.
    void ShowText(const std::string& text);
    // The engine's two callbacks, drawing on this line: a percentage as it
    // comes, passes done as a share of all passes.
    TWipeProgressEvent WipeCallback();
    TPassProgressEvent PassCallback();
    // Clears the line, so that a message can follow on a clean line.
    void End();

  private:
    std::ostream& err_;
    bool enabled_;
    std::string path_;
    int shown_ = -1;
    std::string shownText_;
};

// Where the lines about each path go.
class TReportLines {
  public:
    explicit TReportLines(std::ostream& err) : err_(err) {}
    void Failure(const std::string& path, const std::string& reason);
    void Warning(const std::string& path, const std::string& warning);
    // A line that is neither a failure nor a warning.
    void Note(const std::string& path, const std::string& text);
    // The warnings printed so far.
    size_t Warnings() const { return warnings_; }

  private:
    std::ostream& err_;
    size_t warnings_ = 0;
};

// What one run of the tool shares with every path it erases.
struct TRunContext {
    TMethodFlags flags;
    TWipeOptions options;
    TProgressLine& progress;
    TReportLines& lines;
    bool StopRequested() const { return options.stopRequested && options.stopRequested(); }
};

// Erases one path given on the command line through the erase layer;
// reports every failure through context.lines. True when the path is gone,
// content destroyed.
bool ErasePath(const std::string& path, TRunContext& context);

// How an outcome reads on the terminal: a line for each entry not erased or
// erased with a warning (ReportEntry, as each is done), then one for the row
// itself when its entries do not say it already (ReportRow). ReportOutcome
// does both from an outcome that kept its entries.
void ReportEntry(const erasure::TEntry& entry, TReportLines& lines);
void ReportRow(const erasure::TOutcome& outcome, bool entriesReported, TReportLines& lines);
void ReportOutcome(const erasure::TOutcome& outcome, TReportLines& lines);

}  // namespace cli
