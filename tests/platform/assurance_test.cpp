// The platform's side of erasure assurance: what kind of file system a
// file is on, its extent map, reading it back past the page cache, and the
// files a free-space wipe fills a file system with.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/entry.h"
#include "platform/errors.h"
#include "platform/extents.h"
#include "platform/file_system.h"
#include "platform/read_back.h"
#include "platform/seams.h"
#include "platform/space_filler.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Each test works in its own folder made by mkdtemp; TearDown clears the seams before it removes
// the folder.
class AssuranceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/rivuva-assurance-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        // Resetting first keeps a hook set by one test from affecting the next one.
        seams::ResetAll();
        fs::remove_all(root_);
    }
    std::string Make(const std::string& name, const std::string& content) {
        const std::string path = root_ + "/" + name;
        // Binary mode writes the content byte for byte; the returned path is absolute under root_.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string root_;
};

// A file system magic and mount type to feed through the hook, with the name, class and write
// placement expected back.
struct TKindCase {
    uint64_t magic;
    const char* mountType;
    const char* name;
    FileSystemClass fileSystemClass;
    WritePlacement placement;
};

TEST_F(AssuranceTest, EveryFileSystemTypeGetsItsKind) {
    const TKindCase cases[] = {
        {EXT4_SUPER_MAGIC, "", "ext4", FileSystemClass::kStorage, WritePlacement::kInPlace},
        {XFS_SUPER_MAGIC, "", "xfs", FileSystemClass::kStorage, WritePlacement::kInPlace},
        {MSDOS_SUPER_MAGIC, "", "vfat", FileSystemClass::kStorage, WritePlacement::kInPlace},
        {EXFAT_SUPER_MAGIC, "", "exfat", FileSystemClass::kStorage, WritePlacement::kInPlace},
        {0x7366746e, "", "ntfs3", FileSystemClass::kStorage, WritePlacement::kInPlace},
        {BTRFS_SUPER_MAGIC, "", "btrfs", FileSystemClass::kStorage, WritePlacement::kOutOfPlace},
        {0x2fc12fc1, "", "zfs", FileSystemClass::kStorage, WritePlacement::kOutOfPlace},
        {0xca451a4e, "", "bcachefs", FileSystemClass::kStorage, WritePlacement::kOutOfPlace},
        {F2FS_SUPER_MAGIC, "", "f2fs", FileSystemClass::kStorage, WritePlacement::kOutOfPlace},
        {NILFS_SUPER_MAGIC, "", "nilfs2", FileSystemClass::kStorage, WritePlacement::kOutOfPlace},
        {NFS_SUPER_MAGIC, "", "nfs", FileSystemClass::kStorage, WritePlacement::kNetwork},
        {CIFS_SUPER_MAGIC, "", "cifs", FileSystemClass::kStorage, WritePlacement::kNetwork},
        {SMB2_SUPER_MAGIC, "", "smb3", FileSystemClass::kStorage, WritePlacement::kNetwork},
        // FUSE volumes go by the type the mount table gives them, the
        // programs known to write a volume's own format in place.
        {FUSE_SUPER_MAGIC, "fuse.sshfs", "fuse.sshfs", FileSystemClass::kStorage,
         WritePlacement::kUserSpace},
        {FUSE_SUPER_MAGIC, "", "fuse", FileSystemClass::kStorage, WritePlacement::kUserSpace},
        {FUSE_SUPER_MAGIC, "fuseblk", "fuseblk", FileSystemClass::kStorage,
         WritePlacement::kInPlace},
        {FUSE_SUPER_MAGIC, "fuseblk.ntfs", "fuseblk.ntfs", FileSystemClass::kStorage,
         WritePlacement::kInPlace},
        {FUSE_SUPER_MAGIC, "fuse.fusefat", "fuse.fusefat", FileSystemClass::kStorage,
         WritePlacement::kInPlace},
        {FUSE_SUPER_MAGIC, "fuse.exfat", "fuse.exfat", FileSystemClass::kStorage,
         WritePlacement::kInPlace},
        {TMPFS_MAGIC, "tmpfs", "tmpfs", FileSystemClass::kStorage, WritePlacement::kMemory},
        {RAMFS_MAGIC, "", "ramfs", FileSystemClass::kStorage, WritePlacement::kMemory},
        {TMPFS_MAGIC, "devtmpfs", "devtmpfs", FileSystemClass::kPseudo, WritePlacement::kUnknown},
        {OVERLAYFS_SUPER_MAGIC, "", "overlay", FileSystemClass::kStorage, WritePlacement::kLayered},
        {PROC_SUPER_MAGIC, "", "proc", FileSystemClass::kPseudo, WritePlacement::kUnknown},
        {0x12345678, "", "0x12345678", FileSystemClass::kStorage, WritePlacement::kUnknown},
    };
    // A single real file serves every row; the hook, not the disk, decides which file system it
    // appears to be on.
    const std::string file = Make("file", "data");
    for (const TKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by reference; it stays valid for this iteration, and the next iteration
        // replaces the hook.
        seams::SetFileSystemHook([&c](uint64_t& magic, std::string& mountType) {
            magic = c.magic;
            mountType = c.mountType;
            return true;
        });
        uint32_t error = 0;
        // Held again on each iteration, so the file system is read through the hook just
        // installed.
        const HeldEntry entry = HeldEntry::Hold(file, error);
        const FileSystemInfo info = entry.FileSystem();
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.fileSystemClass, c.fileSystemClass);
        EXPECT_EQ(info.placement, c.placement);
    }
}

TEST_F(AssuranceTest, ReadBackGivesTheContentAndLetsASeamChangeIt) {
    // Whole 4 KiB blocks and a tail: both ways of reading past the cache.
    std::string content(3 * 4096 + 123, '\0');
    // 3 * 4096 + 123 = 12411 bytes. The values i * 31 + 7, cut to a char, let a byte read at the
    // wrong offset show up as a mismatch.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + 7);
    const std::string file = Make("file", content);
    uint32_t error = 0;
    const HeldEntry entry = HeldEntry::Hold(file, error);
    std::string read;
    const auto sink = [&read](int64_t offset, const uint8_t* data, size_t count) {
        // Checks that the chunks arrive in order with no gap or overlap.
        EXPECT_EQ(offset, static_cast<int64_t>(read.size()));
        read.append(reinterpret_cast<const char*>(data), count);
        return true;
    };
    EXPECT_EQ(ReadBack(entry, static_cast<int64_t>(content.size()), sink, &error),
              static_cast<int64_t>(content.size()));
    EXPECT_EQ(read, content);

    seams::SetReadBackHook([](const std::string&, int64_t offset, uint8_t* data, size_t count) {
        // Flips the lowest bit of byte 5000 in whichever chunk covers it; for a 4096-byte chunk at
        // offset 4096, that is data[904].
        if (offset <= 5000 && 5000 < offset + static_cast<int64_t>(count)) data[5000 - offset] ^= 1;
    });
    read.clear();
    EXPECT_EQ(ReadBack(entry, static_cast<int64_t>(content.size()), sink, &error),
              static_cast<int64_t>(content.size()));
    EXPECT_NE(read, content);
    EXPECT_EQ(read[5000], static_cast<char>(content[5000] ^ 1));
}

TEST_F(AssuranceTest, ExtentMapsCoverAWrittenFileOrAreUnknown) {
    const std::string path = Make("file", std::string(64 * 1024, 'x'));
    uint32_t error = 0;
    const File file = HeldEntry::Hold(path, error).OpenForIo(FileAccess::kRead, 0, error);
    std::vector<FileExtent> extents;
    // Skipped when the file system gives no extent map; a failed read is not a test failure.
    if (!ReadExtentMap(file, extents, &error)) GTEST_SKIP() << "no extent maps here";
    uint64_t mapped = 0;
    for (const FileExtent& extent : extents) mapped += extent.length;
    // At least the file's size, not equal to it, since extents cover whole allocated blocks.
    EXPECT_GE(mapped, 64u * 1024);
}

// The fallback of hidden files: a crashed run's folder is removed by the
// next one, and the release leaves nothing.
TEST_F(AssuranceTest, HiddenFillFilesAreReleasedAndLeftoversRemoved) {
    // Refusing unnamed files forces the fallback of named fill files in the hidden folder.
    seams::SetUnnamedFileHook([] { return EOPNOTSUPP; });
    const std::string hidden = root_ + "/" + kFillFolderName;
    fs::create_directory(hidden);
    // The leftover of a crashed run, which Open must remove.
    Make(std::string(kFillFolderName) + "/fill-00000001", "left by a crash");
    {
        SpaceFiller filler;
        uint32_t error = 0;
        ASSERT_TRUE(filler.Open(root_, error)) << ErrorText(error);
        EXPECT_FALSE(fs::exists(hidden));
        File* file = filler.NewFile(error);
        ASSERT_NE(file, nullptr) << ErrorText(error);
        EXPECT_EQ(file->Write("abc", 3), 3);
        EXPECT_FALSE(filler.UsesUnnamedFiles());
        // The first new file takes the first name again, in a hidden folder that Open made afresh.
        EXPECT_EQ(fs::directory_iterator(hidden)->path().filename(), "fill-00000001");
        EXPECT_TRUE(filler.Release(&error));
    }
    // Release and the filler's end leave neither the folder nor any fill file.
    EXPECT_TRUE(fs::is_empty(root_));

    // A name this user does not own as a folder is never emptied.
    fs::create_symlink("/", hidden);
    SpaceFiller filler;
    uint32_t error = 0;
    EXPECT_FALSE(filler.Open(root_, error));
    EXPECT_EQ(error, kErrorFileExists);
    EXPECT_TRUE(fs::is_symlink(hidden));
}

}  // namespace
