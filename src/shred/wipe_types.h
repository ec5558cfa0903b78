// What the shredding engine shares with its callers: the method numbers,
// the method flags, and the two progress callbacks with their cancel contract.
#pragma once

#include <cstdint>
#include <functional>

// The numbers are the ones stored as "WipingMethod" in the settings file.
enum TWipingMethod : int32_t { wmStandard = 1, wmMilitary = 2, wmNSA = 3 };

// Exactly one flag is set at any time; Military at start.
struct TMethodFlags {
    bool rdStandard = false;
    bool rdMilitary = true;
    bool rdNSA = false;
    void Select(TWipingMethod method) {
        rdStandard = method == wmStandard;
        rdMilitary = method == wmMilitary;
        rdNSA = method == wmNSA;
    }
};

// Cancel contract of both callbacks: the routine owns the cancel flag, sets it
// to false when it starts and passes the same variable to every call; a
// callback may set it to true and never sets it back. An empty callback
// reports nothing and never cancels.
using TWipeProgressEvent = std::function<void(int32_t position, bool& cancel)>;
using TPassProgressEvent =
    std::function<void(int32_t passesDone, int32_t passesTotal, bool& cancel)>;
