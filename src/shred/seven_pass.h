// The Military method: the file's name is hidden first (twenty renames to
// random names in its own folder), then seven fixed-byte passes are written,
// each flushed to the disk before the next one starts, and finally the file
// is cut to zero length and deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shred/wipe_types.h"

namespace shred {

// The alphabet of the random names; each name has kWipeNameLength characters.
inline constexpr std::string_view WipeNameChars = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kWipeNameLength = 128;
constexpr int kWipeRenames = 20;
constexpr size_t kSevenPassChunkSize = 262144;
constexpr int32_t kSevenPasses = 7;

// Result codes of SevenPassWipe. Any other value is the platform error code
// of the initial search for the file (2 nothing of that name, 18 a folder,
// 1920 a device, FIFO or socket, 1921 a symbolic link): nothing was changed.
constexpr int32_t kSevenPassDone = 0;            // overwritten, cut to zero length, deleted
constexpr int32_t kSevenPassNoBuffer = 11;       // chunk buffer unavailable; content unchanged
constexpr int32_t kSevenPassIoFailed = 19;       // open, write, seek or flush failed
constexpr int32_t kSevenPassCancelled = 1223;    // a callback asked to stop
constexpr int32_t kSevenPassGrew = 1224;         // the file kept growing while it was overwritten
constexpr int32_t kSevenPassNotVerified = 1225;  // the read-back differs from the last pass
// After 11, 19, 1223, 1224 or 1225 the file stays in its folder under its last
// random name, with the passes written so far; a file that cannot be opened
// for writing at all gives 19 before any rename and keeps its own name.

class TTarget;
// The Military branch on a file the dispatch holds already; the same codes
// as SevenPassWipe.
int32_t WipeMilitary(TTarget& target, const TWipeProgressEvent& onProgress);

// Reports the progress reached by the previous chunk write before every chunk
// write (0..33 in passes 1, 3, 5; 33..66 in passes 2, 4, 6; 66..99 in pass 7)
// and 100 once after the file is gone. A cancel request is honoured right
// after the callback call that made it. Raises platform::EOSError when the
// final cut to zero length or the delete fails; the file has then been
// overwritten and keeps its random name.
int32_t SevenPassWipe(const std::string& path, const TWipeProgressEvent& onProgress);

// The seven passes over the file at path, which must not be renamed while
// they run. Clears cancel at its start. Returns 0, 11, 19 or 1223.
int32_t SevenPassOverwrite(const std::string& path, const TWipeProgressEvent& onProgress,
                           bool& cancel);

// 64-bit size of the file path names (resolved against the current
// directory), as its directory entry reports it; -1 when there is no such
// file (a folder counts as none).
int64_t ProbeFileSize(const std::string& path);

// kWipeNameLength characters drawn uniformly from WipeNameChars with the
// operating system's secure random source: names nobody can predict, so no
// other file is ever met by chance and none can be planted in the way.
std::string RandomWipeName();

}  // namespace shred
