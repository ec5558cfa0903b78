// Rows against their outcomes: the cases every front end is checked with.
// Each case builds what it needs in a fresh folder, lists the row as the
// window lists it, lets something happen meanwhile (a swap, a rename, a stop)
// and erases the row through the erase layer. The expected texts are how
// rivuva-shred and the window's result box say the outcome.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "erase/erase_row.h"
#include "erase/outcome.h"

namespace erasure::testing {

namespace fs = std::filesystem;

struct TRowCase {
    const char* name;
    TWipingMethod method;
    // Makes the files under work and returns the path the row names.
    std::function<std::string(const fs::path& work)> make;
    // Between listing and Erase Now (empty: nothing happens).
    std::function<void(const fs::path& work)> meanwhile;
    // Inside the first file's method, before it writes (empty: nothing).
    std::function<void(const fs::path& work)> duringFirstFile;
    bool stopAtFirstProgress = false;  // a stop request while the first file is overwritten
    bool asOtherUser = false;          // erased by a user without root
    TVerdict verdict;
    // Expected texts; "{row}" is the row's path, "{left}" the leftover's,
    // "{reason}" the outcome's reason, "{entry}" the first entry's reason.
    std::string reason;
    std::string cliLines;      // what rivuva-shred prints on standard error
    std::string resultDetail;  // the result box's details
    // What must be on the disk afterwards.
    std::function<void(const fs::path& work)> check;
};

const std::vector<TRowCase>& RowCases();

// A fresh folder for one case, removed with the object.
class TCaseFolder {
  public:
    explicit TCaseFolder(const std::string& name);
    ~TCaseFolder();
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// Lists, waits for meanwhile, erases; the outcome as the erase layer gives it.
TOutcome RunCase(const TRowCase& c, const fs::path& work);

// The expected text with its placeholders filled in from the outcome.
std::string Expand(const std::string& text, const TOutcome& outcome);

}  // namespace erasure::testing
