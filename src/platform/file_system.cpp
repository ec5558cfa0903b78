#include "platform/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

struct TKnownFileSystem {
    uint64_t magic;
    const char* name;
    FileSystemClass fileSystemClass;
};

constexpr auto kStorage = FileSystemClass::kStorage;
constexpr auto kPseudo = FileSystemClass::kPseudo;

// Kernel interfaces that look like files: a write there configures the
// kernel or a device (the host name, SysRq, cgroup limits, EFI variables),
// so nothing is ever written, renamed or chmodded on them. A few magic
// numbers are missing from older kernel headers and are spelled out.
constexpr std::array<TKnownFileSystem, 37> kKnownFileSystems{{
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
    {EXT4_SUPER_MAGIC, "ext4", kStorage},
    {XFS_SUPER_MAGIC, "xfs", kStorage},
    {BTRFS_SUPER_MAGIC, "btrfs", kStorage},
    {TMPFS_MAGIC, "tmpfs", kStorage},
    {RAMFS_MAGIC, "ramfs", kStorage},
    {MSDOS_SUPER_MAGIC, "vfat", kStorage},
    {EXFAT_SUPER_MAGIC, "exfat", kStorage},
    {F2FS_SUPER_MAGIC, "f2fs", kStorage},
    {FUSE_SUPER_MAGIC, "fuse", kStorage},
    {NFS_SUPER_MAGIC, "nfs", kStorage},
    {OVERLAYFS_SUPER_MAGIC, "overlay", kStorage},
}};

std::string HexName(uint64_t magic) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(magic));
    return text;
}

// devtmpfs reports the tmpfs magic number; only the mount table tells them
// apart. The fourth field of a mountinfo line is the mount's root, the
// third its device, and the file system type follows the " - " separator.
bool ReadIsDevtmpfs(const struct stat& st) {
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
        std::string type;
        tail >> type;
        return type == "devtmpfs";
    }
    return false;
}

// The answer for the last device asked about: a walk asks for every file of
// one tmpfs folder in a row.
bool IsDevtmpfs(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    thread_local dev_t lastDevice = 0;
    thread_local bool lastAnswer = false;
    if (st.st_dev != lastDevice || lastDevice == 0) {
        lastAnswer = ReadIsDevtmpfs(st);
        lastDevice = st.st_dev;
    }
    return lastAnswer;
}

}  // namespace

FileSystemInfo DescribeFileSystem(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return {kPseudo, "unknown"};
    const auto magic = static_cast<uint64_t>(static_cast<uint32_t>(info.f_type));
    if (magic == TMPFS_MAGIC && IsDevtmpfs(fd)) return {kPseudo, "devtmpfs"};
    for (const TKnownFileSystem& known : kKnownFileSystems) {
        if (known.magic == magic) return {known.fileSystemClass, known.name};
    }
    return {kStorage, HexName(magic)};
}

}  // namespace platform
