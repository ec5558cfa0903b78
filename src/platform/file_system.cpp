#include "platform/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/seams_internal.h"

namespace platform {

namespace {

struct TKnownFileSystem {
    uint64_t magic;
    const char* name;
    FileSystemClass fileSystemClass;
    WritePlacement placement = WritePlacement::kUnknown;
};

constexpr auto kStorage = FileSystemClass::kStorage;
constexpr auto kPseudo = FileSystemClass::kPseudo;
constexpr auto kInPlace = WritePlacement::kInPlace;
constexpr auto kOutOfPlace = WritePlacement::kOutOfPlace;
constexpr auto kNetwork = WritePlacement::kNetwork;
constexpr auto kMemory = WritePlacement::kMemory;

// Kernel interfaces that look like files: a write there configures the
// kernel or a device (the host name, SysRq, cgroup limits, EFI variables),
// so nothing is ever written, renamed or chmodded on them. Storage file
// systems say where an overwrite lands: over the old blocks, in new blocks
// (copy-on-write and log-structured), on a server, or in memory. A few magic
// numbers are missing from older kernel headers and are spelled out.
constexpr TKnownFileSystem kKnownFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc", kPseudo},
    {SYSFS_MAGIC, "sysfs", kPseudo},
    {DEBUGFS_MAGIC, "debugfs", kPseudo},
    {TRACEFS_MAGIC, "tracefs", kPseudo},
    {SECURITYFS_MAGIC, "securityfs", kPseudo},
    {CGROUP_SUPER_MAGIC, "cgroup", kPseudo},
    {CGROUP2_SUPER_MAGIC, "cgroup2", kPseudo},
    {0x62656570, "configfs", kPseudo},
    {EFIVARFS_MAGIC, "efivarfs", kPseudo},
    {PSTOREFS_MAGIC, "pstore", kPseudo},
    {BPF_FS_MAGIC, "bpf", kPseudo},
    {DEVPTS_SUPER_MAGIC, "devpts", kPseudo},
    {0x65735543, "fusectl", kPseudo},
    {HUGETLBFS_MAGIC, "hugetlbfs", kPseudo},
    {0x19800202, "mqueue", kPseudo},
    {BINFMTFS_MAGIC, "binfmt_misc", kPseudo},
    {NSFS_MAGIC, "nsfs", kPseudo},
    {SELINUX_MAGIC, "selinuxfs", kPseudo},
    {SMACK_MAGIC, "smackfs", kPseudo},
    {AUTOFS_SUPER_MAGIC, "autofs", kPseudo},
    {RDTGROUP_SUPER_MAGIC, "resctrl", kPseudo},
    {OPENPROM_SUPER_MAGIC, "openpromfs", kPseudo},
    {USBDEVICE_SUPER_MAGIC, "usbdevfs", kPseudo},
    {BINDERFS_SUPER_MAGIC, "binder", kPseudo},
    {XENFS_SUPER_MAGIC, "xenfs", kPseudo},
    {0x5a3c69f0, "apparmorfs", kPseudo},
    {EXT4_SUPER_MAGIC, "ext4", kStorage, kInPlace},
    {XFS_SUPER_MAGIC, "xfs", kStorage, kInPlace},
    {MSDOS_SUPER_MAGIC, "vfat", kStorage, kInPlace},
    {EXFAT_SUPER_MAGIC, "exfat", kStorage, kInPlace},
    {0x7366746e, "ntfs3", kStorage, kInPlace},
    {0x5346544e, "ntfs", kStorage, kInPlace},
    {0x3153464a, "jfs", kStorage, kInPlace},
    {REISERFS_SUPER_MAGIC, "reiserfs", kStorage, kInPlace},
    {0x482b, "hfsplus", kStorage, kInPlace},
    {UDF_SUPER_MAGIC, "udf", kStorage, kInPlace},
    {BTRFS_SUPER_MAGIC, "btrfs", kStorage, kOutOfPlace},
    {0x2fc12fc1, "zfs", kStorage, kOutOfPlace},
    {0xca451a4e, "bcachefs", kStorage, kOutOfPlace},
    {F2FS_SUPER_MAGIC, "f2fs", kStorage, kOutOfPlace},
    {NILFS_SUPER_MAGIC, "nilfs2", kStorage, kOutOfPlace},
    {0x24051905, "ubifs", kStorage, kOutOfPlace},
    {JFFS2_SUPER_MAGIC, "jffs2", kStorage, kOutOfPlace},
    {NFS_SUPER_MAGIC, "nfs", kStorage, kNetwork},
    {CIFS_SUPER_MAGIC, "cifs", kStorage, kNetwork},
    {SMB2_SUPER_MAGIC, "smb3", kStorage, kNetwork},
    {SMB_SUPER_MAGIC, "smb", kStorage, kNetwork},
    {CEPH_SUPER_MAGIC, "ceph", kStorage, kNetwork},
    {AFS_FS_MAGIC, "afs", kStorage, kNetwork},
    {V9FS_MAGIC, "9p", kStorage, kNetwork},
    {CODA_SUPER_MAGIC, "coda", kStorage, kNetwork},
    {TMPFS_MAGIC, "tmpfs", kStorage, kMemory},
    {RAMFS_MAGIC, "ramfs", kStorage, kMemory},
    {OVERLAYFS_SUPER_MAGIC, "overlay", kStorage, WritePlacement::kLayered},
};

// FUSE programs that write a volume's own on-disk format, mounted from an
// image or a device they open themselves.
constexpr const char* kInPlaceFuse[] = {"fuse.fusefat", "fuse.exfat", "fuse.ntfs-3g",
                                        "fuse.lowntfs-3g", "fuse.ntfs"};

std::string HexName(uint64_t magic) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(magic));
    return text;
}

// What a FUSE program on a block device (mount type "fuseblk", which names
// no program) drives, from the signature its boot sector carries: "ntfs",
// "exfat", "vfat", or empty when the device cannot be read (only root and
// the disk group may) or carries none of them. The source is opened only
// when it is the very block device the mount lives on.
std::string BlockDeviceType(const std::string& source, dev_t device) {
    if (source.rfind("/dev/", 0) != 0) return std::string();
    const Descriptor fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) return std::string();
    struct stat st {};
    char sector[512] = {};
    const bool read =
        ::fstat(fd.Get(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device &&
        ::pread(fd.Get(), sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector);
    if (!read) return std::string();
    const std::string_view boot(sector, sizeof sector);
    if (boot.substr(3, 8) == "NTFS    ") return "ntfs";
    if (boot.substr(3, 8) == "EXFAT   ") return "exfat";
    if (boot.substr(54, 5) == "FAT12" || boot.substr(54, 5) == "FAT16" ||
        boot.substr(82, 5) == "FAT32") {
        return "vfat";
    }
    return std::string();
}

// The type the mount table gives the mount of a device: devtmpfs reports
// the tmpfs magic number, and every FUSE file system the FUSE one, so only
// the table tells them apart. The third field of a mountinfo line is the
// device, and the file system type follows the " - " separator, then the
// source. A FUSE mount on a block device gets the type its device carries
// as a subtype: "fuseblk.ntfs".
std::string ReadMountType(const struct stat& st) {
    char device[32];
    std::snprintf(device, sizeof device, "%u:%u", major(st.st_dev), minor(st.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, majorMinor;
        fields >> id >> parent >> majorMinor;
        if (majorMinor != device) continue;
        const auto separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source;
        tail >> type >> source;
        if (type == "fuseblk") {
            if (const std::string carried = BlockDeviceType(source, st.st_dev); !carried.empty()) {
                return type + "." + carried;
            }
        }
        return type;
    }
    return std::string();
}

// The answer for the last device asked about: a walk asks for every file of
// one folder in a row.
std::string MountType(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::string();
    thread_local dev_t lastDevice = 0;
    thread_local std::string lastAnswer;
    if (st.st_dev != lastDevice || lastDevice == 0) {
        lastAnswer = ReadMountType(st);
        lastDevice = st.st_dev;
    }
    return lastAnswer;
}

// What statfs and the mount table say, or what a test says instead.
struct TFileSystemFacts {
    uint64_t magic = 0;
    std::string mountType;  // read only where the magic number is ambiguous
};

bool ReadFacts(int fd, TFileSystemFacts& facts) {
    if (seams::FileSystemOf(facts.magic, facts.mountType)) return true;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    facts.magic = static_cast<uint64_t>(static_cast<uint32_t>(info.f_type));
    if (facts.magic == TMPFS_MAGIC || facts.magic == FUSE_SUPER_MAGIC) {
        facts.mountType = MountType(fd);
    }
    return true;
}

}  // namespace

FileSystemInfo DescribeFileSystem(int fd) {
    TFileSystemFacts facts;
    if (!ReadFacts(fd, facts)) return {kPseudo, "unknown"};
    if (facts.magic == TMPFS_MAGIC && facts.mountType == "devtmpfs") return {kPseudo, "devtmpfs"};
    // A FUSE file system on a block device (ntfs-3g, exfat-fuse), or one of
    // the programs known to drive such a volume's own format, writes in
    // place; any other is whatever its program makes of a write. Each is
    // named by its type as the mount table gives it.
    if (facts.magic == FUSE_SUPER_MAGIC) {
        const std::string& type = facts.mountType;
        if (type == "fuseblk" || type.rfind("fuseblk.", 0) == 0) return {kStorage, type, kInPlace};
        for (const char* known : kInPlaceFuse) {
            if (type == known) return {kStorage, type, kInPlace};
        }
        return {kStorage, type.empty() ? std::string("fuse") : type, WritePlacement::kUserSpace};
    }
    for (const TKnownFileSystem& known : kKnownFileSystems) {
        if (known.magic == facts.magic) return {known.fileSystemClass, known.name, known.placement};
    }
    return {kStorage, HexName(facts.magic)};
}

bool IsFuse(int fd) {
    TFileSystemFacts facts;
    return ReadFacts(fd, facts) && facts.magic == FUSE_SUPER_MAGIC;
}

}  // namespace platform
