// The overwriting engine: the file is overwritten in place, pass after pass
// as a schedule says (Standard: zeros, ones, then random data), each pass
// flushed to disk, and then deleted. Name and size never change while the
// passes run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "shred/pass_schedule.h"
#include "shred/wipe_types.h"

namespace shred {

constexpr size_t kPatternBufferSize = 65536;
// A pass starts at a random offset below this into its pattern buffer, so
// its first chunk is at least 100 bytes long.
constexpr uint32_t kStartOffsetBound = kPatternBufferSize - 100;
// A pattern pass wraps round its buffer at a multiple of the pattern's
// length, which must leave room for every start offset.
static_assert(kStartOffsetBound < kPatternBufferSize - kMaxPatternLength);
// The bounds of a pass count (OverwriteFile, OverwriteStream); a schedule
// has any number of passes.
constexpr uint8_t kMinPasses = 1;
constexpr uint8_t kMaxPasses = 10;
// A chunk write that takes this long lets pending paint events through.
constexpr uint64_t kRepaintIntervalMs = 3000;

using TPatternBuffer = std::array<uint8_t, kPatternBufferSize>;

// Why Standard leaves a read-only file, in the reports.
inline constexpr const char* kReadOnlyUnderStandard =
    "read-only: Standard does not change a file's mode; Military and NSA do";

// Standard branch of the dispatch: three passes, then a plain delete (its
// outcome is not looked at). Returns the result of OverwriteFile; an open
// error is raised (platform::EOSError) and the file is left untouched.
bool WipeFileStandard(const std::string& path, const TPassProgressEvent& onPass);

class TTarget;
// The branch of an overwriting method on a file the dispatch holds already:
// the passes of schedule, then the delete.
bool WipeOverwriting(TTarget& target, TPassSchedule schedule, const TPassProgressEvent& onPass);

// The schedule of a pass count: the count clamped to 1..10, then zeros,
// ones, and random data for every later pass.
std::vector<TOverwritePass> CountedSchedule(uint8_t passes);

// Overwrites the file with the passes of schedule. False when no file of
// that name exists (a folder counts as none), when the schedule is empty,
// when a callback asked to cancel (checked after each pass), or when a
// write, seek or flush failed; the passes finished so far stay on disk.
// Whatever was appended while the passes ran gets the same passes too; a
// file that keeps growing gives false. Raises platform::EOSError when the
// file exists but cannot be opened (read-only, not a regular file).
bool OverwriteFile(const std::string& path, TPassSchedule schedule,
                   const TPassProgressEvent& onPass);
// The same with CountedSchedule(passes).
bool OverwriteFile(const std::string& path, uint8_t passes, const TPassProgressEvent& onPass);

// The pass engine on an open read/write file: same result rules as
// OverwriteFile. Reports (passes finished, passes in the schedule) after
// every flushed pass.
bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer,
                     TPassSchedule schedule, const TPassProgressEvent& onPass);
bool OverwriteStream(platform::File& file, const TPatternBuffer& randomBuffer, uint8_t passes,
                     const TPassProgressEvent& onPass);

// Every byte is the low 8 bits of a draw from 0..1023 of the process's
// general-purpose generator.
void FillRandomBuffer(TPatternBuffer& buffer);

// Lets pending paint events run (nothing else), through the hook the user
// interface installs.
void PumpPaintMessages();

// Pumps paint events when at least kRepaintIntervalMs have passed since mark,
// or when mark lies ahead of the tick count (the count wrapped); then sets
// mark to the tick count read. Otherwise does nothing.
void PumpIfDue(uint64_t& mark);

}  // namespace shred
