// rivuva-shred's command line: what each option sets, and the help text
// that lists them all.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "shred/methods.h"

namespace cli {

struct TOptions {
    TWipingMethod method = shred::kDefaultMethod;
    bool quiet = false;       // no progress line
    bool verbose = false;     // a line for every entry erased, then the summary
    bool summary = false;     // the summary only
    bool force = false;       // clear a read-only mode first, for every method
    bool forceLinks = false;  // erase a file that has other names
    bool verify = false;
    bool strict = false;
    bool dryRun = false;
    uint32_t jobs = 0;       // files erased at once (--jobs); 0: not given
    std::string freeSpace;   // the folder whose file system's free space is wiped
    std::string report;      // where the JSON Lines record goes ("-": standard output)
    std::string files0From;  // NUL-separated paths ("-": standard input)
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
};

// Returns the problem with the command line, or nothing when it parsed.
// Short options may be bundled ("-vf"), and -m takes its method in the
// same word or the next ("-mnsa", "-m nsa").
std::optional<std::string> ParseArguments(const std::vector<std::string>& args, TOptions& options);

void PrintUsage(std::ostream& out);
void PrintHelp(std::ostream& out);

}  // namespace cli
