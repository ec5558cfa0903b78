#include "cli/shred/shred_cli.h"

#include <optional>
#include <ostream>

#include "cli/shred/erase_folder.h"
#include "platform/attributes.h"
#include "platform/errors.h"
#include "shred/dispatch.h"

namespace cli {
namespace {

constexpr const char* kProgram = "rivuva-shred";
constexpr const char* kVersion = "rivuva-shred 1.0";
constexpr const char* kUsage =
    "usage: rivuva-shred [--method standard|military|nsa] [--quiet] [--] PATH...";

struct TOptions {
    TWipingMethod method = wmMilitary;
    bool quiet = false;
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
        << "  --quiet            no progress on standard error\n"
        << "  --help             show this text\n"
        << "  --version          show the version\n\n"
        << "A symbolic link is removed as a name only; what it points at is kept.\n"
        << "Devices, FIFOs and sockets are refused and left as they are; a folder\n"
        << "that holds one is left in place, and so is one whose walk met an error.\n\n"
        << "Exit status: 0 every path was erased, 1 some path was not, 2 usage error.\n";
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
    if (!options.help && !options.version && options.paths.empty()) return "no path given";
    return std::nullopt;
}

std::string FailureReason(const TMethodFlags& flags) {
    if (flags.rdMilitary) {
        return "could not be erased (it may remain in its folder under a random name)";
    }
    return "could not be erased; the file is left in place";
}

}  // namespace

void TProgressLine::Begin(const std::string& path) {
    path_ = path;
    shown_ = -1;
}

void TProgressLine::Show(int percent) {
    if (!enabled_ || percent == shown_) return;
    shown_ = percent;
    err_ << '\r' << kProgram << ": " << path_ << ": " << percent << '%' << std::flush;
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
}

TPathOutcome ErasePath(const std::string& path, const TMethodFlags& flags,
                       TProgressLine& progress) {
    const platform::EntryKind kind = platform::KindOf(path);
    switch (kind) {
        case platform::EntryKind::kMissing:
            return {false, "no such file or folder"};
        case platform::EntryKind::kDirectory:
            return EraseFolderPath(path, flags, progress);
        case platform::EntryKind::kOther:
            return {false, "not a regular file (device, FIFO or socket); left as it is"};
        case platform::EntryKind::kSymlink:
        case platform::EntryKind::kRegular:
            break;
    }
    progress.Begin(path);
    TPathOutcome outcome;
    try {
        outcome.erased =
            shred::WipeFile(flags, path, progress.WipeCallback(), progress.PassCallback());
        if (!outcome.erased) {
            outcome.reason = kind == platform::EntryKind::kSymlink ? "the link could not be removed"
                                                                   : FailureReason(flags);
        }
    } catch (const platform::EOSError& error) {
        outcome.reason = error.what();
    }
    // A branch reports success once the content is destroyed, even when the
    // removal that follows fails; the user asked for the name to go too.
    if (outcome.erased && platform::KindOf(path) != platform::EntryKind::kMissing) {
        outcome = {false, "overwritten, but the name could not be removed"};
    }
    progress.End();
    return outcome;
}

int RunShredCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool showProgress) {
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
    TMethodFlags flags;
    flags.Select(options.method);
    TProgressLine progress(err, showProgress && !options.quiet);
    int status = kExitAllErased;
    for (const std::string& path : options.paths) {
        const TPathOutcome outcome = ErasePath(path, flags, progress);
        if (!outcome.erased) {
            err << kProgram << ": " << path << ": " << outcome.reason << '\n';
            status = kExitSomeFailed;
        }
    }
    return status;
}

}  // namespace cli
