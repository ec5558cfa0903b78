// Where a file's content lies on its device, as the file system tells it
// (the FIEMAP ioctl): the way to see whether an overwrite went over the old
// blocks or to new ones.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace platform {

enum FileExtentFlags : uint32_t {
    kExtentInline = 1u << 0,    // kept in the file system's metadata, not in blocks of its own
    kExtentUnplaced = 1u << 1,  // no known place on the device (yet, or ever)
    kExtentShared = 1u << 2,    // its blocks belong to other files too (a reflinked copy)
};

struct FileExtent {
    uint64_t logical = 0;   // offset in the file
    uint64_t physical = 0;  // offset on the device (file system addresses for btrfs)
    uint64_t length = 0;
    uint32_t flags = 0;  // FileExtentFlags
    bool operator==(const FileExtent&) const = default;
};

// The most extents a map holds; a file in more pieces has no known map.
constexpr size_t kMaxMappedExtents = 65536;

// Reads the extent map of an open file, after the kernel has written the
// file's dirty data out, so that delayed allocation has placed it. False
// (error set) when the file system keeps no such map (tmpfs, NFS, zfs, ...)
// or the file is in too many pieces.
bool ReadExtentMap(const File& file, std::vector<FileExtent>& extents, uint32_t* error = nullptr);

}  // namespace platform
