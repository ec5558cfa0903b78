/*
 * Turns the program's arguments into absolute paths and flags: ParseArguments walks them once,
 * hands each non-option to AbsoluteArgument, and UsageText supplies the --help text.
 */
#include "app/arguments.h"

namespace app {

std::string AbsoluteArgument(const std::string& argument, const std::string& workingFolder) {
    const std::string joined =
        !argument.empty() && argument.front() == '/' ? argument : workingFolder + "/" + argument;
    std::string result;
    size_t start = 0;
    // Runs once past the last slash so the final part is read even when empty; "./a//b/" against
    // "/home/u" gives parts home, u, ., a, "", b, "" and so "/home/u/a/b".
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (!part.empty() && part != ".") result += "/" + part;
        start = end + 1;
    }
    // Nothing remains only when every part was empty or ".", as for "/" or "/./".
    return result.empty() ? "/" : result;
}

TArguments ParseArguments(const std::vector<std::string>& args, const std::string& workingFolder) {
    TArguments result;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // A lone "-" is not an option and becomes a path; after "--" no argument is taken as an
        // option.
        if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg == "--help" || arg == "-h") {
                result.help = true;
            } else if (arg == "--version") {
                result.version = true;
            } else if (result.error.empty()) {
                // Only the first unknown option is kept; parsing still goes on.
                result.error = "unknown option " + arg;
            }
            continue;
        }
        // An empty argument is dropped rather than turned into the working folder.
        if (arg.empty()) continue;
        result.paths.push_back(AbsoluteArgument(arg, workingFolder));
    }
    return result;
}

std::string UsageText() {
    return "Usage: rivuva [PATH...]\n"
           "Opens the window with the files and folders given listed for erasing.\n"
           "When a window is open already, the paths join its list instead.\n"
           "Nothing is erased before Erase Now is chosen and confirmed.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n"
           "      --         the arguments after it are paths, even those beginning with -\n";
}

}  // namespace app
