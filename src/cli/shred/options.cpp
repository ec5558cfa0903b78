/*
 * Parses rivuva-shred's command line into TOptions and prints its usage and help. ParseArguments
 * reads the words once in order: paths, "--", short option words through ParseShort, and long
 * options matched by name or, for those with values, through TakeValue; method and job values are
 * checked by SetMethod and SetJobs. The first problem ends the parse and comes back as text, with
 * options possibly part filled. The method names in usage, help and errors come from
 * shred::Methods, so they list exactly the methods accepted.
 */
#include "cli/shred/options.h"

#include <charconv>
#include <ostream>
#include <span>

#include "shred/methods.h"

namespace cli {
namespace {

// The methods' command-line names joined: "standard|military|nsa", or
// "standard, military or nsa".
std::string MethodNames(const std::string& between, const std::string& beforeLast) {
    // With methods a, b and c, (", ", " or ") gives "a, b or c"; with one method only its name;
    // beforeLast goes only before the last of two or more.
    const std::span<const shred::TMethod> methods = shred::Methods();
    std::string names;
    for (size_t i = 0; i < methods.size(); ++i) {
        if (i > 0) names += i + 1 == methods.size() ? beforeLast : between;
        names += methods[i].name;
    }
    return names;
}

// Both separators are "|", so every method shows as an alternative of -m.
std::string Usage() {
    return "usage: rivuva-shred [-m|--method " + MethodNames("|", "|") +
           "] [-f|--force] [--force-links]\n"
           "                    [--verify] [--strict] [--dry-run] [-v|--verbose] [--summary]\n"
           "                    [--report FILE|-] [--files0-from FILE|-] [-q|--quiet]\n"
           "                    [--one-file-system] [--free-space DIR] [-j|--jobs N] [--] PATH...";
}

// Help lines: the option's own words in the first 25 columns, what it does
// after them, wrapped before column 80.
constexpr size_t kHelpIndent = 25;
// A line may reach column 79, so it ends before column 80.
constexpr size_t kHelpWidth = 79;

// The head is padded, or cut, to 25 columns; text is split at single spaces and a word is never
// broken, so a word wider than the room stays whole on a line of its own.
void PrintWrapped(std::ostream& out, std::string head, const std::string& text) {
    head.resize(kHelpIndent, ' ');
    std::string line = head;
    size_t at = 0;
    bool lineEmpty = true;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // A word is moved on only when the line already has one, so an over-long word never leaves
        // an empty line behind.
        if (!lineEmpty && line.size() + 1 + word.size() > kHelpWidth) {
            out << line << '\n';
            line = std::string(kHelpIndent, ' ');
            lineEmpty = true;
        }
        line += (lineEmpty ? "" : " ") + word;
        lineEmpty = false;
        // Steps past the space; after the last word at passes the end and the loop stops.
        at = end + 1;
    }
    out << line << '\n';
}

// A name no method has gives the error with every accepted name, as "unknown method 'x' (a, b or
// c)".
std::optional<std::string> SetMethod(const std::string& name, TOptions& options) {
    const shred::TMethod* method = shred::MethodNamed(name);
    if (method == nullptr) {
        return "unknown method '" + name + "' (" + MethodNames(", ", " or ") + ")";
    }
    options.method = method->id;
    return std::nullopt;
}

// How many files to erase at once: a whole number from 1 (one at a time)
// up; more than a few thousand threads would only queue.
constexpr uint32_t kMaxJobs = 1024;

// from_chars takes digits only: "8" passes, while "", " 8", "+8", "-1" and a number too large for
// uint32_t fail with an error.
std::optional<std::string> SetJobs(const std::string& text, TOptions& options) {
    uint32_t jobs = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    // stop != end rejects trailing text such as "4k"; 0 and 1025 are in range of the type but
    // outside 1 to kMaxJobs.
    if (error != std::errc() || stop != end || jobs < 1 || jobs > kMaxJobs) {
        return "--jobs takes a whole number of files from 1 to " + std::to_string(kMaxJobs) +
               ", not '" + text + "'";
    }
    options.jobs = jobs;
    return std::nullopt;
}

// A long option that takes a value: "--name VALUE" or "--name=VALUE".
// Answers whether arg is that option; value or problem is set.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               const char* what, std::string& value, std::optional<std::string>& problem) {
    // "--method" with no "=" takes the next word whatever it is, so "--method --force" makes
    // "--force" the value; i moves past it so the caller does not read it again. "--methodx" does
    // not match, since the "=" is required.
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 == args.size()) {
            problem = "option '" + name + "' needs " + what;
            return true;
        }
        value = args[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else {
        return false;
    }
    // "--method=" and an empty next word both count as a missing value.
    if (value.empty()) problem = "option '" + name + "' needs " + what;
    return true;
}

// One word of short options, "-v", "-vf", "-mnsa", "-vm" (then the method
// is the next word).
std::optional<std::string> ParseShort(const std::vector<std::string>& args, size_t& i,
                                      TOptions& options) {
    // Letters act in order; m and j end the word, taking the rest of it as their value, else the
    // next word, so "-vm nsa" sets verbose and the method, while "-mv" asks for a method named
    // "v".
    const std::string& arg = args[i];
    for (size_t k = 1; k < arg.size(); ++k) {
        switch (arg[k]) {
            case 'v':
                options.verbose = true;
                break;
            case 'f':
                options.force = true;
                break;
            case 'q':
                options.quiet = true;
                break;
            case 'h':
                options.help = true;
                break;
            case 'm': {
                std::string name = arg.substr(k + 1);
                if (name.empty()) {
                    if (i + 1 == args.size()) return "option '-m' needs a value";
                    name = args[++i];
                }
                return SetMethod(name, options);
            }
            case 'j': {
                std::string count = arg.substr(k + 1);
                if (count.empty()) {
                    if (i + 1 == args.size()) return "option '-j' needs a number";
                    count = args[++i];
                }
                return SetJobs(count, options);
            }
            // Checked before default so a pass count gets its own explanation rather than "unknown
            // option".
            case 'n':
                return "there is no pass count (-n): each method writes its own passes; "
                       "choose one with -m";
            default:
                return "unknown option '-" + std::string(1, arg[k]) + "'";
        }
    }
    return std::nullopt;
}

}  // namespace

// Options and paths may come in any order; a repeated option keeps its last value, and the flags
// can only be set, never cleared.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args, TOptions& options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> problem;
        std::string value;
        // A word shorter than two characters, such as "-" or the empty word, is a path, as is
        // every word after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg[1] != '-') {
            // A word of two or more characters with one leading dash is a group of short options.
            problem = ParseShort(args, i, options);
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--force-links") {
            options.forceLinks = true;
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--one-file-system") {
            // Always so: accepted for scripts that say it.
        } else if (arg == "--iterations" || arg.rfind("--iterations=", 0) == 0) {
            problem =
                "there is no pass count (--iterations): each method writes its own "
                "passes; choose one with --method";
        } else if (TakeValue(args, i, "--method", "a value", value, problem)) {
            // A missing value is reported before SetMethod sees it.
            if (!problem) problem = SetMethod(value, options);
        } else if (TakeValue(args, i, "--jobs", "a number", value, problem)) {
            if (!problem) problem = SetJobs(value, options);
        } else if (TakeValue(args, i, "--free-space", "a folder", value, problem)) {
            // The folder is stored as given; whether it exists is not checked here.
            options.freeSpace = value;
        } else if (TakeValue(args, i, "--report", "a file (or -)", value, problem)) {
            options.report = value;
        } else if (TakeValue(args, i, "--files0-from", "a file (or -)", value, problem)) {
            options.files0From = value;
        } else {
            // Long options must be given in full: "--verb" is unknown, not taken for --verbose.
            problem = "unknown option '" + arg + "'";
        }
        if (problem) return problem;
    }
    // Help or version needs no path, so "--help" alone parses with no problem.
    if (options.help || options.version) return std::nullopt;
    // Any of the three sources is enough: paths, a --files0-from list, or a --free-space folder.
    if (options.paths.empty() && options.files0From.empty() && options.freeSpace.empty()) {
        return "no path given";
    }
    if (options.dryRun && !options.freeSpace.empty()) {
        return "--dry-run and --free-space cannot be combined: a free-space wipe has nothing "
               "to show beforehand";
    }
    return std::nullopt;
}

void PrintUsage(std::ostream& out) {
    out << Usage() << '\n';
}

// Only the method list is built from shred::Methods, each method wrapped under its name; the other
// option lines are fixed text already laid out to the same columns.
void PrintHelp(std::ostream& out) {
    out << Usage() << "\n\n"
        << "Destroys the content of each file and removes it. A folder is erased\n"
        << "with every file in it, at every depth, and then removed. Nothing is\n"
        << "printed on success unless asked (-v, --summary, --report).\n\n";
    // The default is named through MethodOf(kDefaultMethod), so the help follows whichever method
    // that is.
    PrintWrapped(out, "  -m, --method METHOD",
                 std::string("erase with METHOD, one of these (default: ") +
                     shred::MethodOf(shred::kDefaultMethod).name + "):");
    for (const shred::TMethod& method : shred::Methods()) {
        PrintWrapped(out, std::string("    ") + method.name, method.sentence);
    }
    out << "  -f, --force            clear a read-only mode first (standard too; military\n"
        << "                         and nsa always do)\n"
        << "  --force-links          also erase a file that has other names (hard links);\n"
        << "                         its content is lost under those names too\n"
        << "  --verify               read each file back from the disk after its last\n"
        << "                         pass; a file that differs is not erased and is kept\n"
        << "  --strict               a warning (an overwrite that may not have reached\n"
        << "                         the old blocks) makes the exit status 1\n"
        << "  --dry-run              erase nothing: check every path and every file in\n"
        << "                         the folders, and say what would be erased\n"
        << "  -v, --verbose          a line on standard output for every file and folder\n"
        << "                         erased, then the summary\n"
        << "  --summary              only the summary: files, folders, bytes, method,\n"
        << "                         verify, warnings, failures, time\n"
        << "  --report FILE          write a record of the run to FILE as JSON Lines,\n"
        << "                         one object per file and folder and one for the\n"
        << "                         run (- for standard output)\n"
        << "  --files0-from FILE     also erase the paths in FILE, each ended by a NUL\n"
        << "                         byte, as find writes them with its print0 action\n"
        << "                         (- for standard input)\n"
        << "  --one-file-system      never cross into another file system or mount\n"
        << "                         inside a folder; always so, this option only says it\n"
        << "  --free-space DIR       after the paths, if any: fill the free space of\n"
        << "                         DIR's file system with random data, then release it\n"
        << "  -j, --jobs N           erase up to N files at once (1 to 1024); by default\n"
        << "                         as many as the storage takes: 1 on a rotating disk,\n"
        << "                         8 on solid-state and virtual disks, 4 on network\n"
        << "                         and FUSE file systems; the reports keep the order\n"
        << "                         of the paths either way\n"
        << "  -q, --quiet            no progress on standard error\n"
        << "  -h, --help             show this text\n"
        << "  --version              show the version\n\n"
        << "There is no pass count: each method writes its own passes.\n\n"
        << "A symbolic link is removed as a name only; what it points at is kept.\n"
        << "Devices, FIFOs and sockets are refused and left as they are. A file\n"
        << "that cannot be erased is reported and the walk goes on; the folders\n"
        << "holding what is left stay. A path that leads nowhere is not erased.\n"
        << "Files on kernel interfaces (proc, sysfs, ...) are refused, and so are the\n"
        << "root folder and paths ending in \".\" or \"..\".\n\n"
        << "A file erased where the overwrite may not have reached its old blocks\n"
        << "(copy-on-write, network, FUSE or memory file systems, blocks that moved,\n"
        << "blocks shared with another file or a snapshot, content kept inline in\n"
        << "metadata) gets a line \"erased, but ...\" saying why.\n\n"
        << "SIGINT, SIGTERM or SIGHUP stops at the next chunk and reports what is\n"
        << "left; a second one ends at once.\n\n"
        << "Exit status: 0 every path was erased, 1 some path was not (or the free\n"
        << "space wipe failed, or --strict and a warning, or an output could not be\n"
        << "written), 2 usage error, 128 + the signal's number when a signal stopped\n"
        << "the run (130 for SIGINT).\n";
}

}  // namespace cli
