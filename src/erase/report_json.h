// The record of a run as JSON Lines: one object a line for every file and
// folder handled, then one object for the run. rivuva-shred --report and
// the window's Save Report write the same objects; the manual page
// rivuva-shred(1), REPORT, is the reference for the fields.
//
// Names are bytes: a path that is valid UTF-8 is written as it is (with
// JSON's escapes for quotes, backslashes and control characters); any
// other path is also written byte for byte in hex ("path_hex"), so no
// name is ever lost or merged with another in the record.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "erase/outcome.h"
#include "shred/wipe_types.h"

namespace erasure {

// What the run object says besides the entries.
struct TRunRecord {
    std::string tool;     // "rivuva-shred", "rivuva"
    std::string version;  // "1.0"
    std::string host;
    std::string user;
    uint32_t uid = 0;
    TWipingMethod method = wmMilitary;
    bool verify = false;
    bool dryRun = false;
    bool forceLinks = false;
    // Totals over every entry: files and folders erased (or that would be,
    // in a dry run), their bytes, warnings, entries not erased.
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t bytes = 0;
    uint64_t warnings = 0;
    uint64_t failures = 0;
    uint64_t operands = 0;
    // The file systems the operands were on, with how many operands each.
    std::map<std::string, uint64_t> fileSystems;
    bool stopped = false;
    int exitStatus = 0;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

class TJsonReport {
  public:
    // dryRun: an entry that would be erased says "would erase".
    TJsonReport(std::ostream& out, bool dryRun);

    // One line for one entry. fileSystem: for the line of an operand (a
    // path the user named), the file system it was on.
    void Entry(const TEntry& entry, const std::string* fileSystem = nullptr);
    // The lines of a row (erased with TEraseOptions::keepEntries): its
    // entries, and, for a row that is not erased and has no entry of its
    // own (not found, changed, refused, a folder left in place), one line
    // of its own with the row's reason.
    void Outcome(const TOutcome& outcome);
    void Run(const TRunRecord& run);

    // False once a line could not be written.
    bool Good() const;

  private:
    std::ostream& out_;
    bool dryRun_;
};

// The outcome word of an entry as the record and the verbose listing give
// it: VerdictText, or "would erase" for an entry a dry run would erase.
std::string OutcomeWord(TVerdict verdict, bool dryRun);

// A JSON string (quotes included) for bytes: valid UTF-8 as it is, each
// byte of an invalid sequence as U+FFFD.
std::string JsonString(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// "2026-12-13T05:30:00.123Z"
std::string JsonTime(std::chrono::system_clock::time_point time);

}  // namespace erasure
