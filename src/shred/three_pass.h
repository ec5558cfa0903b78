// The Standard method: the file is overwritten in place, pass after pass
// (zeros, ones, then random data), each pass flushed to disk, and then
// deleted. Name and size never change while the passes run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "shred/wipe_types.h"

namespace shred {

constexpr size_t kPatternBufferSize = 65536;
// A pass starts at a random offset below this into its pattern buffer, so
// its first chunk is at least 100 bytes long.
constexpr uint32_t kStartOffsetBound = kPatternBufferSize - 100;
constexpr uint8_t kMinPasses = 1;
constexpr uint8_t kMaxPasses = 10;
constexpr uint8_t kStandardPasses = 3;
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
// The Standard branch on a file the dispatch holds already.
bool WipeStandard(TTarget& target, const TPassProgressEvent& onPass);

// Overwrites the file passes times (clamped to 1..10). False when no file of
// that name exists (a folder counts as none), when a callback asked to
// cancel (checked after each pass), or when a write, seek or flush failed;
// the passes finished so far stay on disk. Whatever was appended while the
// passes ran gets the same passes too; a file that keeps growing gives false. Raises
// platform::EOSError when the file exists but cannot be opened (read-only, not a regular file).
bool OverwriteFile(const std::string& path, uint8_t passes, const TPassProgressEvent& onPass);

// The pass engine on an open read/write file: same result rules as
// OverwriteFile. Reports (passes finished, total) after every flushed pass.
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
