/*
 * Judges whether an overwrite reached the blocks that held a file, and words the warning for the
 * report. MapExtents records a file's extent map before the first pass and after the last.
 * ExtentsMoved compares the two maps extent by extent through StaysPut. WhereItLanded combines
 * that result with the file system's placement kind, and PlacementWarning adds the shared-block
 * and inline-data notes. An empty string means there is nothing to warn of.
 */
#include "shred/placement.h"

#include <algorithm>

namespace shred {

namespace {

using platform::FileExtent;
using platform::WritePlacement;

// An unplaced extent never counts as placed; an inline one counts only when inlineInPlace says
// metadata is rewritten where it lay.
bool HasKnownPlace(const FileExtent& extent, bool inlineInPlace) {
    if (extent.flags & platform::kExtentUnplaced) return false;
    return inlineInPlace || (extent.flags & platform::kExtentInline) == 0;
}

// Whether after holds the bytes [extent.logical, + length) at the same
// device offsets as extent did. Both maps are sorted by file offset.
bool StaysPut(const FileExtent& extent, const std::vector<FileExtent>& after, bool inlineInPlace) {
    const uint64_t end = extent.logical + extent.length;
    uint64_t covered = extent.logical;
    // Skips the extents of after that end at or before extent.logical; the search relies on after
    // being sorted by file offset.
    auto it = std::lower_bound(
        after.begin(), after.end(), extent.logical,
        [](const FileExtent& a, uint64_t logical) { return a.logical + a.length <= logical; });
    for (; it != after.end() && it->logical < end; ++it) {
        // A gap in after's coverage (a hole, or a range no longer mapped) or an extent without a
        // known place means the bytes did not stay.
        if (it->logical > covered || !HasKnownPlace(*it, inlineInPlace)) return false;
        // Equal physical-minus-logical offsets put each file byte at the same device offset.
        // Before [0, 8192) at 4096, and after [0, 4096) at 4096 plus [4096, 8192) at 8192, both
        // give 4096, so a split extent still stays put.
        if (it->physical - it->logical != extent.physical - extent.logical) return false;
        covered = std::max(covered, it->logical + it->length);
    }
    // Also false when the extents of after end before this extent does.
    return covered >= end;
}

std::string OutOfPlace(const std::string& name, const std::string& how) {
    return "overwritten out of place on " + name + how +
           ": old copies may remain until free space is wiped";
}

bool AnyFlagged(const std::vector<FileExtent>& extents, uint32_t flag) {
    return std::any_of(extents.begin(), extents.end(),
                       [flag](const FileExtent& extent) { return (extent.flags & flag) != 0; });
}

bool AllFlagged(const std::vector<FileExtent>& extents, uint32_t flag) {
    return std::all_of(extents.begin(), extents.end(),
                       [flag](const FileExtent& extent) { return (extent.flags & flag) != 0; });
}

// Dropping an empty side keeps a stray "; " out of the joined warning.
std::string Joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "; " + second;
}

// What the kind of file system and the moves of the blocks say.
std::string WhereItLanded(const platform::FileSystemInfo& fileSystem, const TExtentMap& before,
                          const TExtentMap& after) {
    const std::string& name = fileSystem.name;
    // Without both maps and at least one extent before, nothing can be compared, and moved stays
    // false.
    const bool compared = before.known && after.known && !before.extents.empty();
    // Inline data counts as placed only on a file system that writes in place.
    const bool moved = compared && ExtentsMoved(before.extents, after.extents,
                                                fileSystem.placement == WritePlacement::kInPlace);
    switch (fileSystem.placement) {
        case WritePlacement::kInPlace:
            return moved ? OutOfPlace(name, " (its blocks moved)") : std::string();
        case WritePlacement::kOutOfPlace:
            // A file kept out of copy-on-write (btrfs nodatacow) is
            // overwritten in place, and its map says so; an empty file had
            // nothing to leave behind.
            if (before.known && before.extents.empty()) return std::string();
            // On copy-on-write, the warning is dropped only when the maps prove no block moved.
            return compared && !moved ? std::string() : OutOfPlace(name, "");
        case WritePlacement::kNetwork:
            return "overwritten on the network file system " + name +
                   ": the server decides where the bytes go, and it may keep old copies";
        case WritePlacement::kUserSpace:
            return "overwritten on the FUSE file system " + name +
                   ": the program behind it decides where the bytes go, and it may keep old "
                   "copies";
        case WritePlacement::kMemory:
            return "held in memory on " + name +
                   ": no disk was written, but a copy swapped out to disk is not reached";
        case WritePlacement::kLayered:
            return "on an " + name + " file system: a copy in a lower layer is not reached";
        case WritePlacement::kUnknown:
            break;
    }
    // An unknown kind is judged by the maps alone. A move warns; a comparison without a move, or
    // an empty file, does not; with no map at all the cannot-be-told text is given.
    if (moved) return OutOfPlace(name, " (its blocks moved)");
    if (compared || (before.known && before.extents.empty())) return std::string();
    return "on a file system not known here (" + name +
           "): whether the overwrite reached the old blocks cannot be told";
}

}  // namespace

const char* const kSharedBlocksWarning =
    "its blocks are shared with another file or a snapshot: erasing this file does not reach "
    "them, and a free-space wipe will not either";
const char* const kInlineDataWarning =
    "its content was kept inline in the file system's metadata: copies of it may remain in the "
    "file system's journal, which neither erasing the file nor a free-space wipe reaches";

TExtentMap MapExtents(const platform::File& file) {
    TExtentMap map;
    map.known = platform::ReadExtentMap(file, map.extents);
    return map;
}

// An empty before never counts as moved.
bool ExtentsMoved(const std::vector<FileExtent>& before, const std::vector<FileExtent>& after,
                  bool inlineInPlace) {
    for (const FileExtent& extent : before) {
        if (!HasKnownPlace(extent, inlineInPlace) || !StaysPut(extent, after, inlineInPlace)) {
            return true;
        }
    }
    return false;
}

std::string PlacementWarning(const platform::FileSystemInfo& fileSystem, const TExtentMap& before,
                             const TExtentMap& after) {
    const std::string landed = WhereItLanded(fileSystem, before, after);
    // Without a map before the first pass there are no flags to read, so only the verdict of the
    // kind stands.
    if (!before.known) return landed;
    std::string warning;
    if (AnyFlagged(before.extents, platform::kExtentShared)) {
        // Blocks of another file or a snapshot: the advice to wipe free
        // space would be wrong for them, and holds only where some blocks
        // were the file's own.
        warning = kSharedBlocksWarning;
        // When every extent is shared, the placement verdict is left out.
        if (!AllFlagged(before.extents, platform::kExtentShared)) warning = Joined(warning, landed);
    } else {
        warning = landed;
    }
    if (AnyFlagged(before.extents, platform::kExtentInline)) {
        warning = Joined(warning, kInlineDataWarning);
    }
    return warning;
}

}  // namespace shred
