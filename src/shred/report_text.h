// The words in which the front ends report what became of a file, so the
// window and rivuva-shred say the same thing about the same outcome.
#pragma once

#include <optional>
#include <string>

#include "shred/wipe_types.h"

namespace shred {

// What a run says of a path it did not reach because a stop was requested.
inline constexpr const char* kNotErasedStopped = "not erased (stopped)";

// The root folder under any spelling, and a path whose last component is
// "." or "..", name something else than the user may think ("link/." for a
// link's target): refused before anything is looked at, with the reason.
std::optional<std::string> RefusedOperand(const std::string& path);

// Why a file was not erased: the report's cause (or a plain "could not be
// erased"), with the name the file is left under when a method renamed it.
std::string DescribeNotErased(const TWipeReport& report);

// The line about a file that was erased but carries a warning.
std::string DescribeErasedWithWarning(const std::string& warning);

// A path or name made safe for one report line: control characters and
// backslashes are written as escapes (\n, \t, \\, \xHH), so no name can
// forge a line or a terminal sequence.
std::string Printable(const std::string& text);

}  // namespace shred
