// The command line of the rivuva program: options first, then the paths to
// list. Paths stay the bytes the shell handed over; a relative one is taken
// from the folder the program was started in, because a running window that
// receives it works elsewhere.
#pragma once

#include <string>
#include <vector>

namespace app {

struct TArguments {
    std::vector<std::string> paths;  // absolute, native bytes, in the order given
    bool help = false;
    bool version = false;
    std::string error;  // non-empty: the command line cannot be used
};

// args: argv without the program name. workingFolder: absolute, native bytes.
TArguments ParseArguments(const std::vector<std::string>& args, const std::string& workingFolder);

// The path an argument names, made absolute against workingFolder; "."
// components, doubled and trailing slashes go, "/" stays. ".." is kept as
// written: only the file system knows where it leads through a link.
std::string AbsoluteArgument(const std::string& argument, const std::string& workingFolder);

// Text of --help.
std::string UsageText();

}  // namespace app
