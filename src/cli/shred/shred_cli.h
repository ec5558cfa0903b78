// The command-line front end of the shredding engine:
//   rivuva-shred [--method standard|military|nsa] [--quiet] [--] PATH...
// Every path goes through the same per-file dispatch as the desktop program.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shred/wipe_types.h"

namespace cli {

constexpr int kExitAllErased = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

// args excludes the program name. Failures go to err, one line per path,
// "rivuva-shred: PATH: reason"; progress goes to err only when
// showProgress is set and --quiet is absent. Returns the exit status.
int RunShredCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool showProgress);

// Draws "PATH: NN%" on one terminal line, redrawn only when the number changes.
class TProgressLine {
  public:
    TProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
    void Begin(const std::string& path);
    void Show(int percent);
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
};

struct TPathOutcome {
    bool erased = false;
    std::string reason;  // why not, when erased is false
};

// Erases one path given on the command line.
TPathOutcome ErasePath(const std::string& path, const TMethodFlags& flags, TProgressLine& progress);

}  // namespace cli
