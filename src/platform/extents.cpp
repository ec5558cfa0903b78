/*
 * Reads a file's extent map with the FIEMAP ioctl in batches of kExtentsPerCall. Each batch starts
 * where the last extent read so far ends, until the kernel marks an extent as the last one or
 * returns none. Kernel flags are reduced to the three FileExtentFlags. If a batch fails or the map
 * grows past kMaxMappedExtents, the whole map is dropped, so a caller gets either a complete map
 * or none. The test seam is told the outcome in both cases.
 */
#include "platform/extents.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <memory>

#include "platform/errors.h"
#include "platform/fail.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

// Extents asked for per call: 4 KiB of answers.
constexpr uint32_t kExtentsPerCall = 128;

uint32_t FlagsOf(const struct fiemap_extent& extent) {
    uint32_t flags = 0;
    if (extent.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL)) {
        flags |= kExtentInline;
    }
    if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)) {
        flags |= kExtentUnplaced;
    }
    if (extent.fe_flags & FIEMAP_EXTENT_SHARED) flags |= kExtentShared;
    return flags;
}

// Appends the extents from start on; sets done at the file's last one.
// Returns 0 or the errno value of the failed call.
int ReadSomeExtents(int fd, uint64_t start, std::vector<FileExtent>& extents, bool& done) {
    // The fiemap header is followed by room for 128 extents. The buffer is counted in uint64_t
    // units, rounded up, so it is aligned for the struct's 64-bit fields.
    const size_t bytes = sizeof(struct fiemap) + kExtentsPerCall * sizeof(struct fiemap_extent);
    auto storage = std::make_unique<uint64_t[]>((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* map = reinterpret_cast<struct fiemap*>(storage.get());
    map->fm_start = start;
    // Asks for everything from start up to FIEMAP's largest offset. FIEMAP_FLAG_SYNC writes dirty
    // data out first, so delayed-allocation extents have a place.
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtentsPerCall;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return errno;
    // No extents from start on means only a hole or the end of the file lies past it, so the loop
    // stops. Otherwise only an extent flagged LAST stops it.
    done = map->fm_mapped_extents == 0;
    for (uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
        const struct fiemap_extent& extent = map->fm_extents[i];
        extents.push_back(
            {extent.fe_logical, extent.fe_physical, extent.fe_length, FlagsOf(extent)});
        if (extent.fe_flags & FIEMAP_EXTENT_LAST) done = true;
    }
    return 0;
}

}  // namespace

bool ReadExtentMap(const File& file, std::vector<FileExtent>& extents, uint32_t* error) {
    extents.clear();
    if (!file.IsOpen()) return Fail(error, kErrorInvalidHandle);
    int err = 0;
    bool done = false;
    while (!done && err == 0) {
        // The next batch begins at the end of the last extent seen. An extent at 0 with length
        // 4096 makes the next call start at 4096.
        const uint64_t next = extents.empty() ? 0 : extents.back().logical + extents.back().length;
        err = ReadSomeExtents(file.Descriptor(), next, extents, done);
        // The size is checked after each whole batch, so the map can pass the limit by up to 127
        // extents before it is dropped.
        if (extents.size() > kMaxMappedExtents) err = E2BIG;
    }
    bool known = err == 0;
    if (!known) extents.clear();
    // The seam runs before the failure returns and sees the cleared map.
    seams::AfterExtentMap(file.Path(), known, extents);
    if (!known) return FailErrno(error, err == 0 ? EOPNOTSUPP : err);
    return true;
}

}  // namespace platform
