// Files in flight from the storage: a table over a made-up sysfs, laid out
// as the kernel lays it out (block devices as links under dev/block to
// their folders, partitions inside their disk, stacked devices' slaves).
#include "platform/storage_jobs.h"

#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/runtime.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Builds a temporary tree shaped like sysfs. Each Disk gets a queue/rotational file and a
// dev/block link named major:minor. The constructor removes anything left from an earlier run
// first, and the destructor deletes the whole tree.
class FakeSysfs {
  public:
    FakeSysfs() {
        // The process id in the name keeps concurrent test processes out of each other's trees.
        root_ = fs::path(TempDirectory()) / ("rivuva-sysfs-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "dev/block");
        fs::create_directories(root_ / "bus/virtio/drivers/virtio_blk");
        fs::create_directories(root_ / "bus/scsi/drivers/sd");

        // "1" says the disk rotates and "0" says it does not. The sdb value "sideways" is neither,
        // which the cases expect to come out as unknown.
        Disk("8:0", "devices/pci/host0/block/sda", "1", "bus/scsi/drivers/sd");
        Partition("8:1", "devices/pci/host0/block/sda", "sda1");
        Disk("259:0", "devices/pci/nvme/block/nvme0n1", "0");
        Partition("259:1", "devices/pci/nvme/block/nvme0n1", "nvme0n1p1");
        Disk("254:0", "devices/pci/virtio1/block/vda", "1", "bus/virtio/drivers/virtio_blk");
        Partition("254:1", "devices/pci/virtio1/block/vda", "vda1");
        Disk("254:16", "devices/pci/virtio2/block/vdb", "0", "bus/virtio/drivers/virtio_blk");
        Disk("8:16", "devices/pci/host1/block/sdb", "sideways");
        Disk("43:0", "devices/virtual/block/nbd0", "0");
        Disk("252:0", "devices/virtual/block/zram0", "0");
        // A logical volume over a solid-state partition and a rotating one,
        // and one over the solid-state one alone.
        Disk("253:0", "devices/virtual/block/dm-0", "0");
        Slave("devices/virtual/block/dm-0", "devices/pci/nvme/block/nvme0n1/nvme0n1p1");
        Slave("devices/virtual/block/dm-0", "devices/pci/host0/block/sda/sda1");
        Disk("253:1", "devices/virtual/block/dm-1", "0");
        Slave("devices/virtual/block/dm-1", "devices/pci/nvme/block/nvme0n1/nvme0n1p1");
        // md over a volume over the virtio disk: followed all the way down.
        Disk("253:2", "devices/virtual/block/dm-2", "0");
        Slave("devices/virtual/block/dm-2", "devices/pci/virtio1/block/vda/vda1");
        Disk("9:0", "devices/virtual/block/md0", "0");
        Slave("devices/virtual/block/md0", "devices/virtual/block/dm-2");
        // A loop device that is not bound to a file.
        Disk("7:0", "devices/virtual/block/loop0", "0");
        // The loop folder is created with nothing in it, standing for a loop device that has no
        // backing file.
        fs::create_directories(root_ / "devices/virtual/block/loop0/loop");
    }
    ~FakeSysfs() { fs::remove_all(root_); }

    std::string Root() const { return root_.string(); }

  private:
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << '\n';
    }

    void Link(const std::string& number, const std::string& folder) {
        // dev/block/<number> sits two levels below the root, so "../.." leads back there before
        // the device folder.
        fs::create_directory_symlink(fs::path("../..") / folder, root_ / "dev/block" / number);
    }

    void Disk(const std::string& number, const std::string& folder, const std::string& rotational,
              const std::string& driver = "") {
        Write(root_ / folder / "queue/rotational", rotational);
        if (!driver.empty()) {
            fs::create_directories(root_ / folder / "device");
            // The driver link is made relative so it resolves wherever the tree sits. The virtio
            // cases depend on finding the driver through it.
            fs::create_directory_symlink(fs::relative(root_ / driver, root_ / folder / "device"),
                                         root_ / folder / "device/driver");
        }
        Link(number, folder);
    }

    void Partition(const std::string& number, const std::string& disk, const std::string& name) {
        // A partition folder lies inside its disk's folder with a "partition" file and no queue of
        // its own. The cases expect its kind to come from the disk's queue.
        Write(root_ / disk / name / "partition", "1");
        Link(number, disk + "/" + name);
    }

    void Slave(const std::string& device, const std::string& slave) {
        fs::create_directories(root_ / device / "slaves");
        // Each slave appears under the stacked device's slaves folder, named after the slave's
        // last path component.
        fs::create_directory_symlink(fs::relative(root_ / slave, root_ / device / "slaves"),
                                     root_ / device / "slaves" / fs::path(slave).filename());
    }

    fs::path root_;
};

struct TDeviceCase {
    const char* what;
    uint32_t major;
    uint32_t minor;
    StorageKind kind;
};

TEST(StorageJobs, BlockDevicesAreToldApartAsSysfsDescribesThem) {
    const FakeSysfs sysfs;
    // Stacked devices are followed down their slaves: a volume takes the slowest of them, and md0
    // reaches vda through dm-2. A virtio driver marks a rotating disk as virtual. A number with no
    // dev/block link, such as 8:32 or major 0, is unknown.
    const TDeviceCase cases[] = {
        {"rotating disk", 8, 0, StorageKind::kRotating},
        {"its partition, by its disk's queue", 8, 1, StorageKind::kRotating},
        {"solid-state disk", 259, 0, StorageKind::kSolidState},
        {"its partition", 259, 1, StorageKind::kSolidState},
        {"virtio disk that says it rotates", 254, 0, StorageKind::kVirtualDisk},
        {"its partition", 254, 1, StorageKind::kVirtualDisk},
        {"virtio disk that says it does not", 254, 16, StorageKind::kSolidState},
        {"a queue that says nothing known", 8, 16, StorageKind::kUnknown},
        {"network block device", 43, 0, StorageKind::kNetwork},
        {"compressed memory", 252, 0, StorageKind::kMemory},
        {"volume over solid-state and rotating: the slowest", 253, 0, StorageKind::kRotating},
        {"volume over solid-state", 253, 1, StorageKind::kSolidState},
        {"md over a volume over virtio", 9, 0, StorageKind::kVirtualDisk},
        {"loop device bound to nothing", 7, 0, StorageKind::kUnknown},
        {"a device sysfs does not have", 8, 32, StorageKind::kUnknown},
        {"an anonymous device (btrfs, overlay, NFS)", 0, 42, StorageKind::kUnknown},
    };
    for (const TDeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BlockDeviceKind(sysfs.Root(), c.major, c.minor), c.kind);
    }
    // A sysfs root that does not exist gives unknown rather than an error.
    EXPECT_EQ(BlockDeviceKind(sysfs.Root() + "/missing", 8, 0), StorageKind::kUnknown);
}

TEST(StorageJobs, EachKindHasItsFilesInFlight) {
    // hardware_concurrency may report 0, so the expected count for memory is kept at 1 or more.
    const uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::pair<StorageKind, uint32_t> cases[] = {
        {StorageKind::kRotating, 1u},       {StorageKind::kSolidState, 8u},
        {StorageKind::kVirtualDisk, 8u},    {StorageKind::kNetwork, 4u},
        {StorageKind::kMemory, processors}, {StorageKind::kUnknown, 2u},
    };
    for (const auto& [kind, jobs] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(FilesInFlightFor(kind), jobs);
    }
}

// The file system comes first: a file in memory is in memory whatever
// sysfs says, and a name that leads nowhere is not known.
TEST(StorageJobs, AFileSystemInMemoryIsMemory) {
    struct statfs facts {};
    // The tmpfs test is skipped unless statfs on /dev/shm succeeds and reports the type this check
    // compares against.
    if (::statfs("/dev/shm", &facts) != 0 || facts.f_type != 0x01021994) {
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    }
    EXPECT_EQ(StorageKindOf("/dev/shm"), StorageKind::kMemory);
    // A name that does not exist has no device, so its kind is unknown even though its folder is
    // in memory.
    EXPECT_EQ(StorageKindOf("/dev/shm/rivuva-no-such-name"), StorageKind::kUnknown);
    EXPECT_FALSE(DeviceOf("/dev/shm/rivuva-no-such-name").has_value());
    EXPECT_TRUE(DeviceOf("/dev/shm").has_value());
}

}  // namespace
