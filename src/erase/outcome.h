// What the user listed (a row) and what became of it (an outcome): the two
// types both front ends trade with the erase layer. A front end turns user
// input into rows and outcomes into text; it never looks a name up itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shred/wipe_types.h"

namespace erasure {

// Which inode a name led to when it was listed. The birth time (ns; 0 where
// the file system keeps none) tells the file from a later one that got the
// freed inode number.
struct TIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t birth = 0;
    bool operator==(const TIdentity&) const = default;
};

enum class TRowKind {
    kFile,    // anything but a real folder: a file, a link, a FIFO, ...
    kFolder,  // a real folder, erased with everything in it
    kAny,     // an operand: whatever the name leads to as the erase starts
};

// One row of what the user listed.
struct TRow {
    std::string path;  // raw bytes, exactly as listed; never a lossy text round trip
    TRowKind kind = TRowKind::kAny;
    // The identity seen when the row was listed. A listed row (listed) is
    // erased only while its name still leads to this very inode; a listed
    // row without one named nothing when it was listed. A command-line
    // operand (listed false) is held as its erase starts, with nothing to
    // compare.
    std::optional<TIdentity> seen;
    bool listed = false;
};

// What became of a row, or of one entry inside a folder row.
enum class TVerdict {
    kErased,              // content destroyed, name removed
    kErasedWithWarnings,  // the same, with something the user should know
    kNotErased,           // refused or failed; the reason says why, content may remain
    kStopped,             // a stop request ended it; leftAs names a renamed leftover
    kNotFound,            // the name leads nowhere
    kChanged,             // the name leads to another inode than the one listed
};

// What an entry inside a row is, as it was met.
enum class TEntryKind { kFile, kFolder, kLink, kOther };

// One file or folder handled for a row: the row's own file, or an entry
// inside a folder row. A report writes one line per entry.
struct TEntry {
    std::string path;  // raw bytes, as reached (the folder part as listed)
    TEntryKind kind = TEntryKind::kFile;
    uint64_t size = 0;                    // bytes of a file when it was held; 0 for the rest
    std::optional<TWipingMethod> method;  // for a file a method ran on
    int32_t passes = 0;                   // overwrite passes written over it
    bool verified = false;                // read back and found as written
    TVerdict verdict = TVerdict::kErased;
    std::string reason;                 // why it was not erased, in the system's words
    std::vector<std::string> warnings;  // erased, but ...
    std::string leftAs;                 // the path it is left under, when renamed
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// A path with what is to be said about it.
struct TLine {
    std::string path;
    std::string text;
};

// What became of one row.
struct TOutcome {
    std::string path;     // the row's path
    bool folder = false;  // the row led to a folder, walked or refused as one
    TVerdict verdict = TVerdict::kNotErased;
    // Why the row is not erased, stopped, not found or changed, in one line;
    // empty when it was erased.
    std::string reason;
    // The row's file lives on under this path (renamed by a method that
    // stopped or failed); a front end makes the row name it.
    std::string leftAs;
    uint64_t files = 0;           // files erased
    uint64_t folders = 0;         // folders removed, the row's own included
    uint64_t bytes = 0;           // bytes of the files erased
    std::vector<TLine> left;      // entries inside a folder row that stay, with their reasons
    std::vector<TLine> warnings;  // entries erased with a warning, one line per warning
    // Every entry handled, in order; filled only when TEraseOptions::keepEntries.
    std::vector<TEntry> entries;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;

    bool Erased() const {
        return verdict == TVerdict::kErased || verdict == TVerdict::kErasedWithWarnings;
    }
};

// The words of a verdict: "erased", "erased with warnings", "not erased",
// "stopped", "not found", "changed since it was listed".
const char* VerdictText(TVerdict verdict);
// A short stable name for machine-read reports: "erased", "erased_with_warnings",
// "not_erased", "stopped", "not_found", "changed".
const char* VerdictName(TVerdict verdict);
// "file", "folder", "link", "other".
const char* EntryKindName(TEntryKind kind);
// The method's command-line name ("standard", "military", "nsa").
const char* MethodName(TWipingMethod method);

}  // namespace erasure
