// What the shredding engine shares with its callers: the method numbers,
// the method flags, and the two progress callbacks with their cancel contract.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// A method's identity; every other fact about it is its row in the method
// table (shred/methods.h).
enum TWipingMethod : int32_t { wmStandard = 1, wmMilitary = 2, wmNSA = 3 };

// The window's choice, one flag per method (each row of the method table
// names its flag). Exactly one is set at any time; Military at start. The
// dispatch takes the first set flag in the table's order (SelectedMethod).
struct TMethodFlags {
    bool rdStandard = false;
    bool rdMilitary = true;
    bool rdNSA = false;
    // Sets the flag of method and clears every other one.
    void Select(TWipingMethod method);
};

// Cancel contract of both callbacks: the routine owns the cancel flag, sets it
// to false when it starts and passes the same variable to every call; a
// callback may set it to true and never sets it back. An empty callback
// reports nothing and never cancels.
using TWipeProgressEvent = std::function<void(int32_t position, bool& cancel)>;
using TPassProgressEvent =
    std::function<void(int32_t passesDone, int32_t passesTotal, bool& cancel)>;
// Bytes written in one pass over the file as it was when the pass began:
// pass (1-based) of passes, done of size, after every chunk, whatever the
// method. What a writer appends meanwhile and is overwritten afterwards is
// not counted. It reports only: there is no cancel here.
using TBytesProgressEvent =
    std::function<void(int32_t pass, int32_t passes, int64_t done, int64_t size)>;

// What a caller may ask of one file beyond the method and the callbacks.
struct TWipeOptions {
    // Overwrite a file even when other names share its content (they lose
    // it too); otherwise such a file is left alone.
    bool forceLinks = false;
    // After the last pass, read the file back around the page cache and
    // compare it with what that pass wrote; a difference is a failure and
    // the file is not deleted.
    bool verify = false;
    // Polled before every chunk a method writes; true ends the file like a
    // cancel request from a callback.
    std::function<bool()> stopRequested;
    // Device and inode the name must still lead to when it is held; a name
    // that leads elsewhere is refused untouched (TWipeReport::changed).
    std::optional<std::pair<uint64_t, uint64_t>> expected;
    // Progress in bytes, the same for every method (may be empty).
    TBytesProgressEvent onBytes;
    // Clear a read-only mode before Standard writes (Military and NSA always
    // do); the mode comes back when the file stays.
    bool clearReadOnly = false;
};

// What became of one file, for the reports of the callers.
struct TWipeReport {
    bool erased = false;
    bool stopped = false;  // a stop request ended it
    std::string cause;     // why it was not erased, with the system's error text
    std::string leftAs;    // the path it is left under, when a method renamed it
    std::string warning;   // erased, but something the user should know
    // Of a file that stays: its read-only mode, cleared for the passes,
    // could not be put back, and why.
    std::string modeNotRestored;
    bool changed = false;  // the name led to another file than expected; nothing was touched
};
