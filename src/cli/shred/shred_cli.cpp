#include "cli/shred/shred_cli.h"

#include <optional>
#include <ostream>

#include "cli/shred/free_space_cli.h"
#include "erase/erase_row.h"
#include "shred/report_text.h"

namespace cli {

using shred::Printable;

namespace {

constexpr const char* kProgram = "rivuva-shred";
constexpr const char* kVersion = "rivuva-shred 1.0";
constexpr const char* kUsage =
    "usage: rivuva-shred [--method standard|military|nsa] [--force-links] [--verify] [--strict]\n"
    "                    [--quiet] [--free-space DIR] [--] PATH...";

struct TOptions {
    TWipingMethod method = wmMilitary;
    bool quiet = false;
    bool forceLinks = false;
    bool verify = false;
    bool strict = false;
    std::string freeSpace;  // the folder whose file system's free space is wiped
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
};

std::optional<TWipingMethod> MethodNamed(const std::string& name) {
    if (name == "standard") return wmStandard;
    if (name == "military") return wmMilitary;
    if (name == "nsa") return wmNSA;
    return std::nullopt;
}

void PrintHelp(std::ostream& out) {
    out << kUsage << "\n\n"
        << "Destroys the content of each file and removes it. A folder is erased\n"
        << "with every file in it, at every depth, and then removed.\n\n"
        << "  --method standard  three passes (zeros, ones, random data), then delete\n"
        << "  --method military  twenty random renames, seven passes, each flushed,\n"
        << "                     cut to zero length, then delete (the default)\n"
        << "  --method nsa       scramble the content in place with AES, then delete\n"
        << "  --force-links      also erase a file that has other names (hard links);\n"
        << "                     its content is lost under those names too\n"
        << "  --verify           read each file back from the disk after its last pass;\n"
        << "                     a file that differs is not erased and is kept\n"
        << "  --strict           a warning (an overwrite that may not have reached the\n"
        << "                     old blocks) makes the exit status 1\n"
        << "  --free-space DIR   after the paths, if any: fill the free space of DIR's\n"
        << "                     file system with random data, then release it\n"
        << "  --quiet            no progress on standard error\n"
        << "  --help             show this text\n"
        << "  --version          show the version\n\n"
        << "A symbolic link is removed as a name only; what it points at is kept.\n"
        << "Devices, FIFOs and sockets are refused and left as they are. A file\n"
        << "that cannot be erased is reported and the walk goes on; the folders\n"
        << "holding what is left stay. A path that leads nowhere is not erased.\n"
        << "Files on kernel interfaces (proc, sysfs, ...) are refused, and so are the\n"
        << "root folder and paths ending in \".\" or \"..\". A folder on another file\n"
        << "system or mount inside a listed folder is not entered.\n\n"
        << "A file erased where the overwrite may not have reached its old blocks\n"
        << "(copy-on-write, network, FUSE or memory file systems, blocks that moved,\n"
        << "blocks shared with another file or a snapshot, content kept inline in\n"
        << "metadata) gets a line \"erased, but ...\" saying why.\n\n"
        << "SIGINT, SIGTERM or SIGHUP stops at the next chunk and reports what is\n"
        << "left; a second one ends at once.\n\n"
        << "Exit status: 0 every path was erased, 1 some path was not (or the free\n"
        << "space wipe failed, or --strict and a warning), 2 usage error,\n"
        << "128 + the signal's number when a signal stopped the run (130 for SIGINT).\n";
}

// Returns the problem with the command line, or nothing when it parsed.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args, TOptions& options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--force-links") {
            options.forceLinks = true;
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--free-space" || arg.rfind("--free-space=", 0) == 0) {
            if (arg == "--free-space") {
                if (i + 1 == args.size()) return "option '--free-space' needs a folder";
                options.freeSpace = args[++i];
            } else {
                options.freeSpace = arg.substr(std::string("--free-space=").size());
            }
            if (options.freeSpace.empty()) return "option '--free-space' needs a folder";
        } else if (arg == "--method" || arg.rfind("--method=", 0) == 0) {
            std::string name;
            if (arg == "--method") {
                if (i + 1 == args.size()) return "option '--method' needs a value";
                name = args[++i];
            } else {
                name = arg.substr(std::string("--method=").size());
            }
            const std::optional<TWipingMethod> method = MethodNamed(name);
            if (!method) return "unknown method '" + name + "' (standard, military or nsa)";
            options.method = *method;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (!options.help && !options.version && options.paths.empty() && options.freeSpace.empty()) {
        return "no path given";
    }
    return std::nullopt;
}

// Draws the progress of each file and reports every entry as it is done,
// so a long folder run tells what it left while it goes on.
class TOperandReporter : public erasure::TEraseHandler {
  public:
    explicit TOperandReporter(TRunContext& context) : context_(context) {}
    ~TOperandReporter() override { context_.progress.End(); }
    TOperandReporter(const TOperandReporter&) = delete;
    TOperandReporter& operator=(const TOperandReporter&) = delete;

    void FileStarted(const std::string& path, uint64_t) override { context_.progress.Begin(path); }
    void WipeProgress(int32_t position, bool& cancel) override { onWipe_(position, cancel); }
    void PassProgress(int32_t done, int32_t total, bool& cancel) override {
        onPass_(done, total, cancel);
    }
    void EntryDone(const erasure::TEntry& entry) override {
        context_.progress.End();
        ReportEntry(entry, context_.lines);
        reported_ = true;
    }

    bool Reported() const { return reported_; }

  private:
    TRunContext& context_;
    const TWipeProgressEvent onWipe_ = context_.progress.WipeCallback();
    const TPassProgressEvent onPass_ = context_.progress.PassCallback();
    bool reported_ = false;
};

}  // namespace

void TProgressLine::Begin(const std::string& path) {
    path_ = path;
    shown_ = -1;
}

void TProgressLine::Show(int percent) {
    if (!enabled_ || percent == shown_) return;
    shown_ = percent;
    err_ << '\r' << kProgram << ": " << Printable(path_) << ": " << percent << '%' << std::flush;
}

void TProgressLine::ShowText(const std::string& text) {
    if (!enabled_ || text == shownText_) return;
    shownText_ = text;
    shown_ = 0;
    err_ << "\r\033[K" << kProgram << ": " << Printable(path_) << ": " << text << std::flush;
}

TWipeProgressEvent TProgressLine::WipeCallback() {
    return [this](int32_t position, bool&) { Show(position); };
}

TPassProgressEvent TProgressLine::PassCallback() {
    return
        [this](int32_t done, int32_t total, bool&) { Show(total > 0 ? done * 100 / total : 100); };
}

void TProgressLine::End() {
    if (!enabled_ || shown_ < 0) return;
    err_ << "\r\033[K" << std::flush;
    shown_ = -1;
    shownText_.clear();
}

void TReportLines::Failure(const std::string& path, const std::string& reason) {
    err_ << kProgram << ": " << Printable(path) << ": " << Printable(reason) << '\n';
}

void TReportLines::Note(const std::string& path, const std::string& text) {
    err_ << kProgram << ": " << Printable(path) << ": " << Printable(text) << '\n';
}

void TReportLines::Warning(const std::string& path, const std::string& warning) {
    ++warnings_;
    err_ << kProgram << ": " << Printable(path) << ": "
         << Printable(shred::DescribeErasedWithWarning(warning)) << '\n';
}

bool ErasePath(const std::string& path, TRunContext& context) {
    erasure::TRow row;
    row.path = path;
    erasure::TEraseOptions options;
    options.method = context.flags.rdStandard ? wmStandard
                     : context.flags.rdNSA    ? wmNSA
                                              : wmMilitary;
    options.wipe = context.options;
    options.keepEntries = false;
    TOperandReporter reporter(context);
    const erasure::TOutcome outcome = erasure::EraseRow(row, options, reporter);
    ReportRow(outcome, reporter.Reported(), context.lines);
    return outcome.Erased();
}

void ReportEntry(const erasure::TEntry& entry, TReportLines& lines) {
    for (const std::string& warning : entry.warnings) lines.Warning(entry.path, warning);
    const bool erased = entry.verdict == erasure::TVerdict::kErased ||
                        entry.verdict == erasure::TVerdict::kErasedWithWarnings;
    if (!erased) lines.Failure(entry.path, entry.reason);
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
                bool showProgress, const std::function<int()>& stopSignal) {
    TOptions options;
    if (const std::optional<std::string> problem = ParseArguments(args, options)) {
        err << kProgram << ": " << *problem << '\n' << kUsage << '\n';
        return kExitUsage;
    }
    if (options.help) {
        PrintHelp(out);
        return kExitAllErased;
    }
    if (options.version) {
        out << kVersion << '\n';
        return kExitAllErased;
    }
    TProgressLine progress(err, showProgress && !options.quiet);
    TReportLines lines(err);
    TRunContext context{TMethodFlags{}, TWipeOptions{}, progress, lines};
    context.flags.Select(options.method);
    context.options.forceLinks = options.forceLinks;
    context.options.verify = options.verify;
    if (stopSignal) context.options.stopRequested = [&stopSignal] { return stopSignal() != 0; };
    int status = kExitAllErased;
    for (const std::string& path : options.paths) {
        if (!ErasePath(path, context)) status = kExitSomeFailed;
    }
    if (options.strict && lines.Warnings() > 0) status = kExitSomeFailed;
    if (!options.freeSpace.empty() && !context.StopRequested() &&
        !WipeFreeSpacePath(options.freeSpace, context)) {
        status = kExitSomeFailed;
    }
    if (stopSignal && stopSignal() != 0) return kExitSignalBase + stopSignal();
    return status;
}

}  // namespace cli
