// Which file system an open handle lives on, and whether shredding may touch
// it at all.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Where an entry lives, as far as shredding is concerned.
enum class FileSystemClass {
    kStorage,  // blocks on a disk (or in memory, like tmpfs): content can be overwritten
    kPseudo,   // a kernel interface (proc, sysfs, cgroup, ...): writing has effects, not storage
};

// Where an overwrite of a file's blocks lands, which decides what it can
// reach of the old content.
enum class WritePlacement {
    kUnknown,     // a file system not known here
    kInPlace,     // ext2/3/4, xfs, vfat, exfat, ntfs3, ...: over the old blocks
    kOutOfPlace,  // copy-on-write or log-structured: new blocks, old ones kept until reused
    kNetwork,     // NFS, SMB: the server decides
    kUserSpace,   // a FUSE file system not known here: the program behind it decides
    kMemory,      // tmpfs, ramfs: nothing reaches a disk unless swapped out
    kLayered,     // overlay: a lower layer's copy is never written
};

struct FileSystemInfo {
    FileSystemClass fileSystemClass = FileSystemClass::kStorage;
    std::string name;  // "ext4", "btrfs", "proc", ...; "0x1234abcd" when not known here
    WritePlacement placement = WritePlacement::kUnknown;
};

// Looks at the file system of an open descriptor (an O_PATH handle will do).
// For this layer's own use: the rest of the program reaches it through
// HeldEntry and HeldFolder. A descriptor whose file system cannot be read is
// treated as pseudo, so nothing is written to it.
FileSystemInfo DescribeFileSystem(int fd);

// True when the descriptor lives on a FUSE volume, whose program may drop
// an entry's handle when the entry is renamed.
bool IsFuse(int fd);

}  // namespace platform
