#include "platform/storage_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_system.h"
#include "platform/folder.h"

namespace platform {

namespace {

// Stacked devices (a loop file on a logical volume on an md array...) are
// followed this deep at most, so a loop of links in sysfs cannot hang us.
constexpr int kMaxDepth = 8;

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::string();
    return resolved;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::vector<std::string> NamesOf(const std::string& folder) {
    std::vector<std::string> names;
    const Descriptor held(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (held.IsOpen()) NamesIn(held.Get(), names);
    return names;
}

// Slowest first: the one that decides for a stack of devices.
int Rank(StorageKind kind) {
    switch (kind) {
        case StorageKind::kRotating:
            return 0;
        case StorageKind::kUnknown:
            return 1;
        case StorageKind::kNetwork:
            return 2;
        case StorageKind::kSolidState:
        case StorageKind::kVirtualDisk:
            return 3;
        case StorageKind::kMemory:
            return 4;
    }
    return 1;
}

StorageKind KindOfPath(const std::string& path, const std::string& sysRoot, int depth);

// The device folder in sysfs (resolved), its partitions taken to their disk.
StorageKind KindOfDeviceFolder(const std::string& sysRoot, std::string folder, int depth) {
    if (folder.empty() || depth > kMaxDepth) return StorageKind::kUnknown;
    // A partition has no queue of its own: it is its disk's.
    if (Exists(folder + "/partition")) folder = Parent(folder);
    if (folder.empty()) return StorageKind::kUnknown;
    const std::string name = BaseName(folder);
    // Device-mapper and md: what lies under them decides, the slowest first.
    const std::vector<std::string> slaves = NamesOf(folder + "/slaves");
    if (!slaves.empty()) {
        bool found = false;
        StorageKind slowest = StorageKind::kUnknown;
        for (const std::string& slave : slaves) {
            const StorageKind kind =
                KindOfDeviceFolder(sysRoot, Resolved(folder + "/slaves/" + slave), depth + 1);
            if (!found || Rank(kind) < Rank(slowest)) slowest = kind;
            found = true;
        }
        return slowest;
    }
    // A loop device is as fast as what holds its backing file.
    if (Exists(folder + "/loop")) {
        const std::string backing = FirstLine(folder + "/loop/backing_file");
        if (backing.empty() || backing.front() != '/') return StorageKind::kUnknown;
        return KindOfPath(backing, sysRoot, depth + 1);
    }
    if (name.rfind("nbd", 0) == 0 || name.rfind("rbd", 0) == 0) return StorageKind::kNetwork;
    if (name.rfind("zram", 0) == 0 || name.rfind("ram", 0) == 0) return StorageKind::kMemory;
    const std::string rotational = FirstLine(folder + "/queue/rotational");
    if (rotational == "0") return StorageKind::kSolidState;
    if (rotational != "1") return StorageKind::kUnknown;
    // virtio says "rotating" unless the host tells it otherwise.
    if (BaseName(Resolved(folder + "/device/driver")) == "virtio_blk") {
        return StorageKind::kVirtualDisk;
    }
    return StorageKind::kRotating;
}

StorageKind KindOfDevice(const std::string& sysRoot, uint32_t major, uint32_t minor, int depth) {
    // Major 0 is the kernel's anonymous devices (btrfs subvolumes, overlay,
    // NFS): no block device to ask.
    if (major == 0) return StorageKind::kUnknown;
    const std::string link =
        sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    return KindOfDeviceFolder(sysRoot, Resolved(link), depth);
}

StorageKind KindOfPath(const std::string& path, const std::string& sysRoot, int depth) {
    if (depth > kMaxDepth) return StorageKind::kUnknown;
    const Descriptor held(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.IsOpen()) return StorageKind::kUnknown;
    struct stat status {};
    if (::fstat(held.Get(), &status) != 0) return StorageKind::kUnknown;
    const FileSystemInfo fileSystem = DescribeFileSystem(held.Get());
    const bool fuse = IsFuse(held.Get());
    switch (fileSystem.placement) {
        case WritePlacement::kNetwork:
            return StorageKind::kNetwork;
        case WritePlacement::kMemory:
            return StorageKind::kMemory;
        case WritePlacement::kUserSpace:
            return StorageKind::kNetwork;
        default:
            break;
    }
    const StorageKind kind =
        KindOfDevice(sysRoot, major(status.st_dev), minor(status.st_dev), depth);
    // A FUSE program with no block device behind it answers like a server.
    if (kind == StorageKind::kUnknown && fuse) return StorageKind::kNetwork;
    return kind;
}

}  // namespace

uint32_t FilesInFlightFor(StorageKind kind) {
    switch (kind) {
        case StorageKind::kRotating:
            return 1;
        case StorageKind::kSolidState:
        case StorageKind::kVirtualDisk:
            return 8;
        case StorageKind::kNetwork:
            return 4;
        case StorageKind::kMemory:
            return std::max(1u, std::thread::hardware_concurrency());
        case StorageKind::kUnknown:
            return 2;
    }
    return 2;
}

StorageKind BlockDeviceKind(const std::string& sysRoot, uint32_t major, uint32_t minor) {
    return KindOfDevice(sysRoot, major, minor, 0);
}

StorageKind StorageKindOf(const std::string& path, const std::string& sysRoot) {
    return KindOfPath(path, sysRoot, 0);
}

uint32_t FilesInFlight(const std::string& path) {
    return FilesInFlightFor(StorageKindOf(path));
}

std::optional<uint64_t> DeviceOf(const std::string& path) {
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return static_cast<uint64_t>(status.st_dev);
}

}  // namespace platform
