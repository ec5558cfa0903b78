// One file in the hands of a shredding method: held once by handle, checked
// once, and reported on. Every method reaches the file only through this,
// so no method can act on a name that was swapped after the check.
#pragma once

#include <cstdint>
#include <string>

#include "platform/entry.h"
#include "shred/placement.h"
#include "shred/wipe_types.h"

namespace shred {

// Code of a file refused because other names share its content.
constexpr uint32_t kErrorHasOtherNames = 1929;

class TWrittenContent;

// The warning on a file that stays writable because the read-only mode it
// had before the passes could not be put back.
inline constexpr const char* kModeNotRestored = "its read-only mode could not be put back";

class TTarget {
  public:
    TTarget(const TWipeOptions& options, TWipeReport* report)
        : options_(options), report_(report) {}

    // Holds path and refuses, without changing anything, what no method may
    // overwrite. Returns 0, or the code of the refusal: the platform's code
    // when nothing can be held (2 when nothing has that name), 18 a folder,
    // 1921 a link, 1920 a device, FIFO or socket, 1923 a pseudo file
    // system, kErrorHasOtherNames a file with other names (unless the
    // options force it). The report then says why.
    uint32_t Hold(const std::string& path);
    // The same for a name in a held folder, or a caller's path (EntryAt).
    uint32_t Hold(const platform::EntryAt& file);

    platform::HeldEntry& Entry() { return entry_; }
    const TWipeOptions& Options() const { return options_; }
    bool StopRequested() const { return options_.stopRequested && options_.stopRequested(); }
    // Passes the bytes written in a pass on to the caller's onBytes.
    void Wrote(int32_t pass, int32_t passes, int64_t done, int64_t size) const {
        if (options_.onBytes) options_.onBytes(pass, passes, done, size);
    }

    // Records the outcome for the caller's report (no-ops without one).
    void Erased();
    void NotErased(const std::string& cause);
    void NotErased(const std::string& what, uint32_t code);
    void Stopped(const std::string& howFar);
    void Warn(const std::string& warning);
    // Puts back the mode the file had before its read-only mode was cleared;
    // when that fails the report says so, as the file now stays writable.
    void RestoreMode(uint32_t keptMode);
    // The same for a restore that already failed with code.
    void ModeNotRestored(uint32_t code);
    // The file now lives under another name than the one given.
    void LeftUnderCurrentName();
    // Unlinks the file's name once its content is destroyed. The report says
    // erased only when that worked; otherwise it says the content was
    // destroyed (how) but the name stays.
    bool RemoveDestroyed(const std::string& how);

    // Where the overwrite lands. Before the first pass, notes where the
    // file's blocks are (file: the handle the passes write through); after
    // the last, warns when the overwrite did not go over them, or by the
    // kind of file system cannot have. Only for a caller that takes a report.
    void MapBeforeOverwrite(const platform::File& file);
    void CheckOverwritePlace(const platform::File& file);

    // With the verify option, after the last pass was flushed: reads the
    // file back around the page cache and compares it with written. On a
    // difference, or a failed read, the report says so and the answer is
    // false; true without the option.
    bool VerifyWritten(TWrittenContent& written);
    bool Verifying() const { return options_.verify; }

  private:
    const TWipeOptions options_;  // a copy: callers pass temporaries
    TWipeReport* report_;
    platform::HeldEntry entry_;
    platform::FileSystemInfo fileSystem_;
    TExtentMap before_;
};

}  // namespace shred
