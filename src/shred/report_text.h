// The words in which the front ends report what became of a file, so the
// window and rivuva-shred say the same thing about the same outcome.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shred/free_space.h"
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
// The line about a warning on a file, erased or not: a file that stays is
// warned of in the warning's own words.
std::string DescribeWarning(const std::string& warning, bool erased);

// A byte count of 1 KiB or more in the largest binary unit that keeps the
// number at 1 or more, of the first units of KiB, MiB, GiB, TiB, PiB: the
// one scale every size text is made from (1536 -> 1.5 "KiB").
struct TScaledBytes {
    double value;
    const char* unit;
};
TScaledBytes ScaleBytes(uint64_t bytes, size_t units = 5);

// "1.5 GiB", "512 bytes": a size for a report line.
std::string SizeText(uint64_t bytes);

// What a completed free-space wipe did: "free space wiped on ext4: 1.5 GiB
// written in 3 files".
std::string DescribeFreeSpaceWiped(const TFreeSpaceReport& report);
// The free space a completed wipe could not take, and why where that can be
// told ("(kept for root)"); empty when it took all of it.
std::string DescribeFreeSpaceUnreached(const TFreeSpaceReport& report);
// Why a free-space wipe did not complete (a refusal, a failure, a stop),
// with what it had written.
std::string DescribeFreeSpaceNotWiped(const TFreeSpaceReport& report);

// A path or name made safe for one report line: control characters and
// backslashes are written as escapes (\n, \t, \\, \xHH), so no name can
// forge a line or a terminal sequence.
std::string Printable(const std::string& text);

}  // namespace shred
