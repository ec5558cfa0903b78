// How many files to erase at once on a given storage. Every method syncs
// each pass before the next, so a small file costs a few round trips to the
// device and almost no bandwidth: a device that serves several requests at
// once (solid-state, a virtual disk, a server) gets through several files in
// the time of one, while a rotating disk only seeks more.
//
// How we decide, from the file system and the block device under it:
// - a rotating disk: 1 (one file at a time, as always);
// - solid-state (the queue says non-rotational): 8;
// - a virtio disk: 8, whatever its queue says. The virtio driver reports a
//   rotating disk unless the host says otherwise, and virtual disks are
//   almost always backed by solid-state or network storage, where the round
//   trip of a flush, not a seek, is what a file costs;
// - NFS, SMB, other network file systems, network block devices and FUSE
//   file systems not on a block device: 4 (round trips to a server or a
//   program; more at once mostly queues there);
// - tmpfs and ramfs: one per processor (nothing waits for a device);
// - anything not found out (no block device behind it, sysfs unreadable): 2.
// A partition is its whole disk's; device-mapper and md devices are the
// slowest of the devices under them; a loop device is the storage of its
// backing file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class StorageKind {
    kUnknown,
    kRotating,
    kSolidState,
    kVirtualDisk,  // virtio: treated as solid-state
    kNetwork,      // a network file system or block device, or a FUSE program
    kMemory,       // tmpfs, ramfs
};

// Files in flight for that kind of storage (see above).
uint32_t FilesInFlightFor(StorageKind kind);

// The kind of the block device major:minor as sysfs under sysRoot ("/sys")
// describes it.
StorageKind BlockDeviceKind(const std::string& sysRoot, uint32_t major, uint32_t minor);

// The kind of storage that holds path (the entry itself, never a link's
// target). Looks only.
StorageKind StorageKindOf(const std::string& path, const std::string& sysRoot = "/sys");

// Files in flight for the storage that holds path.
uint32_t FilesInFlight(const std::string& path);

// The device number of the file system that holds path (the entry itself,
// never a link's target), so a caller can keep one answer per device.
std::optional<uint64_t> DeviceOf(const std::string& path);

}  // namespace platform
