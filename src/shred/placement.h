// Whether an overwrite reached the blocks that held the file: what the file
// system's kind says, and what its extent maps before the first pass and
// after the last one show.
#pragma once

#include <string>
#include <vector>

#include "platform/extents.h"
#include "platform/file_system.h"

namespace shred {

// The extent map of a file at one moment; known is false where the file
// system gives none.
struct TExtentMap {
    bool known = false;
    std::vector<platform::FileExtent> extents;
};

TExtentMap MapExtents(const platform::File& file);

// True when some block of before is no longer where the same bytes of the
// file are in after (moved, or gone), or when before holds data without a
// known place on the device, so its old copy cannot be followed. Data kept
// inline in metadata counts as placed only where the file system rewrites
// metadata in place (inlineInPlace: ext4's inline data lives in the inode).
bool ExtentsMoved(const std::vector<platform::FileExtent>& before,
                  const std::vector<platform::FileExtent>& after, bool inlineInPlace = false);

// Told of a file whose map, before the first pass, shows blocks shared with
// another file (a reflinked copy, a snapshot), and of one whose content was
// kept inline in metadata (ext4 inline_data, btrfs inline extents).
extern const char* const kSharedBlocksWarning;
extern const char* const kInlineDataWarning;

// The warning for a file overwritten on fileSystem, given its maps before
// the first pass and after the last; empty when the overwrite provably or
// by the file system's nature went over the old blocks, and none of them
// was shared or kept inline.
std::string PlacementWarning(const platform::FileSystemInfo& fileSystem, const TExtentMap& before,
                             const TExtentMap& after);

}  // namespace shred
