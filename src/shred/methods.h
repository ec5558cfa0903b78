// The shredding methods, one row each: what every front end shows of a
// method and what the dispatch runs for it. The window's method box,
// rivuva-shred's --method and help, the bash completion, the settings file's
// number and the reports' method names all come from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shred/pass_schedule.h"
#include "shred/wipe_types.h"

namespace shred {

// How a method destroys one file.
enum class TRunner : uint8_t {
    kOverwrite,  // the passes of the row's schedule in place, then the delete
    kSevenPass,  // twenty random renames, seven write-through passes, the cut, the delete
    kScramble,   // the content enciphered in place, then the delete
};

struct TMethod {
    TWipingMethod id;
    bool TMethodFlags::*flag;  // the window's flag that selects it
    // On the command line (--method NAME) and in the reports; lower case.
    const char* name;
    // The entry of the window's method box, in English; the window shows it
    // translated (ui/method_texts.h marks it for the translators).
    const char* displayText;
    int32_t storedIndex;  // "WipingMethod" in the settings file
    // What it does, in one sentence: the hint of the method box, and the
    // method's line in rivuva-shred --help.
    const char* sentence;
    TRunner runner;
    TPassSchedule schedule;  // kOverwrite: its passes; otherwise empty
    int32_t passes;          // how often it writes every byte of a file
};

// The method in force until another one is chosen.
inline constexpr TWipingMethod kDefaultMethod = wmMilitary;

// Every method, in the order the front ends list them (the order of the
// stored index).
std::span<const TMethod> Methods();

// The row of a method (of the default method for a number that names none).
const TMethod& MethodOf(TWipingMethod id);
// The row of a command-line name, or null.
const TMethod* MethodNamed(std::string_view name);
// The row of a number from the settings file, or null.
const TMethod* MethodStoredAs(int32_t storedIndex);
// The row of the first set flag, in the table's order; null when none is set.
const TMethod* SelectedMethod(const TMethodFlags& flags);

}  // namespace shred
