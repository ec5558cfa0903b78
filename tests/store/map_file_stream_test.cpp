/*
 * Tests TQxMapFileStream, a stream held in a memory-mapped file whose capacity grows in whole
 * BlockSize blocks. The tests cover temporary and named files, reads and writes across block
 * edges, growing and shrinking, loading a file, and the failure messages. They also check the move
 * to system memory when the file cannot be written, growth that fails cleanly on a full disk or a
 * failing hook, and message pumping during long copies. Scratch folders and whole-file reads and
 * writes come from store_test_util. Failures are injected through the platform seams.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/mapping.h"
#include "platform/runtime.h"
#include "store/qx_map_file_stream.h"
#include "store_test_util.h"

namespace {

using store::TQxMapFileStream;
using store_test::Bytes;
using store_test::MessageOf;
using store_test::ScratchDir;

constexpr int32_t kBlock = TQxMapFileStream::BlockSize;

Bytes Pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    // Byte i is i*131 + seed + (i >> 12), so neighbouring bytes differ and the pattern shifts
    // every 4096 bytes; a block copied to the wrong place would not compare equal. For example, i
    // = 1 with seed 3 gives 134.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed + (i >> 12));
    return bytes;
}

TEST(MapFileStream, TemporaryFileLivesWithTheStream) {
    std::string name;
    {
        TQxMapFileStream stream;
        name = stream.FileName();
        EXPECT_EQ(stream.GetSize(), 0);
        // An empty stream already reserves one block, and its temporary file on disk has that
        // size.
        EXPECT_EQ(stream.Capacity(), kBlock);
        EXPECT_TRUE(stream.IsTemporary());
        // rfind with position 0 returns 0 only when the name begins with the temp folder followed
        // by "mfs".
        EXPECT_EQ(name.rfind(platform::TempDirectory() + "mfs", 0), 0u) << name;
        EXPECT_EQ(std::filesystem::file_size(name), static_cast<uintmax_t>(kBlock));
    }
    // Destroying a temporary stream deletes its file.
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(MapFileStream, NamedFileIsCutToItsSizeOnClose) {
    ScratchDir dir;
    const std::string path = dir.File("out.dat");
    store_test::WriteAll(path, Pattern(5000, 1));
    const Bytes data = Pattern(130, 2);
    {
        // Opened this way, the stream starts empty although the file holds 5000 bytes. Closing it
        // cuts the file to the 130 bytes written.
        TQxMapFileStream stream(path, true);
        EXPECT_EQ(stream.GetSize(), 0);
        stream.WriteBuffer(data.data(), 130);
    }
    EXPECT_EQ(store_test::ReadAll(path), data);
}

TEST(MapFileStream, WritesAndReadsAcrossBlockBoundaries) {
    TQxMapFileStream stream;
    const Bytes data = Pattern(3 * kBlock / 2 + 17, 3);
    stream.SetPosition(kBlock - 1000);
    EXPECT_EQ(stream.Write(data.data(), static_cast<int32_t>(data.size())),
              static_cast<int32_t>(data.size()));
    EXPECT_EQ(stream.GetSize(), kBlock - 1000 + static_cast<int32_t>(data.size()));
    // The data runs from kBlock-1000 to 2.5 blocks minus 983, which is past the second block, so
    // the capacity becomes three blocks.
    EXPECT_EQ(stream.Capacity(), 3 * int64_t{kBlock});
    Bytes back(data.size());
    stream.SetPosition(kBlock - 1000);
    EXPECT_EQ(stream.Read(back.data(), static_cast<int32_t>(back.size())),
              static_cast<int32_t>(back.size()));
    EXPECT_EQ(back, data);
    // The bytes never written before the data read as zeros.
    uint8_t head[16];
    stream.SetPosition(0);
    stream.ReadBuffer(head, 16);
    // Bytes that were never written inside the mapped capacity read back as zeros.
    EXPECT_EQ(Bytes(head, head + 16), Bytes(16, 0));
}

TEST(MapFileStream, GrowingKeepsContentAndPosition) {
    TQxMapFileStream stream;
    const Bytes data = Pattern(kBlock - 10, 4);
    stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    stream.SetPosition(12345);
    // kBlock+1 needs a second block; the content and the position carry over into the larger
    // mapping.
    stream.SetSize(kBlock + 1);
    EXPECT_EQ(stream.Capacity(), 2 * int64_t{kBlock});
    EXPECT_EQ(stream.Position(), 12345);
    Bytes back(data.size());
    stream.SetPosition(0);
    stream.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(back, data);
    stream.SetSize(100);  // shrinking below the position moves it to the end
    EXPECT_EQ(stream.Position(), 100);
}

TEST(MapFileStream, SeekBeyondSizeThenWriteExtends) {
    TQxMapFileStream stream;
    // Seeking past the end is allowed. The size changes only when the write lands, giving 501, and
    // a read at that end returns 0 bytes.
    EXPECT_EQ(stream.Seek(500, store::soBeginning), 500);
    uint8_t byte = 7;
    EXPECT_EQ(stream.Write(&byte, 1), 1);
    EXPECT_EQ(stream.GetSize(), 501);
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    // Seeking -1 from the end of 501 bytes gives 500, the byte just written.
    EXPECT_EQ(stream.Seek(-1, store::soEnd), 500);
    EXPECT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 7);
    stream.SetPosition(-5);
    // At a negative position, Read and Write return a count of 0. ReadBuffer and WriteBuffer turn
    // that short count into EReadError and EWriteError.
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_EQ(stream.Write(&byte, 1), 0);
    EXPECT_THROW(stream.ReadBuffer(&byte, 1), store::EReadError);
    EXPECT_THROW(stream.WriteBuffer(&byte, 1), store::EWriteError);
}

TEST(MapFileStream, LoadsALargeFile) {
    ScratchDir dir;
    const std::string path = dir.File("big.dat");
    // 2.5 blocks, so the load spans three blocks and the last one is only half filled.
    const Bytes data = Pattern(5 * kBlock / 2, 5);
    store_test::WriteAll(path, data);
    TQxMapFileStream stream;
    stream.LoadFromFile(path);
    EXPECT_EQ(stream.GetSize(), static_cast<int32_t>(data.size()));
    // After a load, the position sits at the end of the data.
    EXPECT_EQ(stream.Position(), stream.GetSize());
    Bytes back(data.size());
    stream.SetPosition(0);
    stream.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(back, data);
}

TEST(MapFileStream, LoadFailures) {
    ScratchDir dir;
    const std::string empty = dir.File("empty.dat");
    store_test::WriteAll(empty, {});
    TQxMapFileStream stream;
    // An empty file cannot be mapped and fails with the mapping message. A missing file fails
    // earlier, with the open message that names its path.
    EXPECT_EQ(MessageOf([&] { stream.LoadFromFile(empty); }), "创建映象失败!");
    const std::string missing = dir.File("missing.dat");
    EXPECT_EQ(MessageOf([&] { stream.LoadFromFile(missing); }), "打开文件: " + missing + " 出错!");
}

TEST(MapFileStream, UnwritableFileIsReplacedBySystemMemory) {
    ScratchDir dir;
    const std::string path = dir.File("locked.dat");
    const Bytes original = Pattern(300, 6);
    store_test::WriteAll(path, original);
    ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrReadOnly));
    {
        TQxMapFileStream stream(path, true);
        // Because the file is read-only, the stream keeps its data in system memory. Writing two
        // blocks works there, and the file keeps its original 300 bytes.
        EXPECT_TRUE(stream.InSystemMemory());
        const Bytes data = Pattern(2 * kBlock, 7);
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        Bytes back(data.size());
        stream.SetPosition(0);
        stream.ReadBuffer(back.data(), static_cast<int32_t>(back.size()));
        EXPECT_EQ(back, data);
    }
    EXPECT_EQ(store_test::ReadAll(path), original);
}

// A small file system of its own for the test, where one can be mounted
// (tests run as root); unmounted when the object goes.
class SmallFileSystem {
  public:
    // Creates the folder and tries to mount a 1600 KiB tmpfs on it. Mount errors are discarded,
    // and mounted_ records whether there is anything to unmount.
    explicit SmallFileSystem(const std::string& path) : path_(path) {
        std::filesystem::create_directory(path_);
        const std::string mount = "mount -t tmpfs -o size=1600k tmpfs " + path_ + " 2>/dev/null";
        mounted_ = std::system(mount.c_str()) == 0;
    }
    ~SmallFileSystem() {
        // Only a successful mount is undone.
        if (mounted_) std::system(("umount " + path_).c_str());
    }
    // Not copyable, so the unmount runs once.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

// Space for the whole capacity is taken when the mapping is made or grows,
// so a full disk fails the growth with the mapping message; writing into
// pages that the disk has no room for would kill the process instead.
TEST(MapFileStream, FullDiskFailsGrowthInsteadOfKillingTheProcess) {
    ScratchDir dir;
    const std::string root = dir.File("small");
    SmallFileSystem small(root);
    if (!small.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    // EXPECT_EXIT runs the block in a child process, so a crash from writing into pages with no
    // disk space shows up as a failed exit instead of taking down the test run.
    EXPECT_EXIT(
        {
            TQxMapFileStream stream(root + "/stream", true);
            {
                std::ofstream filler(root + "/filler", std::ios::binary);
                const Bytes block(65536, 'f');
                for (int i = 0; i < 64; ++i) {
                    // Sixty-four writes of 64 KiB ask for 4 MiB, more than the file system holds,
                    // so the filler takes all the space the stream's first block left; writes past
                    // that point just fail on the ofstream.
                    filler.write(reinterpret_cast<const char*>(block.data()), 65536);
                    filler.flush();
                }
            }
            const Bytes data = Pattern(kBlock / 2, 3);
            stream.WriteBuffer(data.data(), kBlock / 2);
            stream.SetPosition(kBlock);
            const std::string grown = MessageOf([&] { stream.WriteBuffer(data.data(), 100); });
            std::exit(grown == "创建映象失败!" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MapFileStream, FailedGrowthRefusesFurtherWrites) {
    TQxMapFileStream stream;
    const Bytes data = Pattern(100, 9);
    stream.WriteBuffer(data.data(), 100);
    // From here on, every attempt to grow a mapping reports a full disk.
    platform::seams::SetMappingGrowthHook([](int64_t) { return platform::kErrorDiskFull; });
    // A position past the first block forces a growth.
    stream.SetPosition(kBlock + 10);
    EXPECT_EQ(MessageOf([&] { stream.WriteBuffer(data.data(), 100); }), "创建映象失败!");
    platform::seams::SetMappingGrowthHook(nullptr);
    // After the failed growth, the stream is marked unusable and keeps the size of the 100 bytes
    // written before.
    EXPECT_FALSE(stream.IsUsable());
    EXPECT_EQ(stream.GetSize(), 100);
    // Nothing lands in the old window, and nothing is read from it.
    stream.SetPosition(0);
    // Even a write inside the first block is refused with the same message, and reads return 0
    // bytes.
    EXPECT_EQ(MessageOf([&] { stream.WriteBuffer(data.data(), 10); }), "创建映象失败!");
    uint8_t byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
}

TEST(MapFileStream, LongCopiesLetMessagesRun) {
    int pumped = 0;
    // The hook counts each time the stream lets pending messages run.
    platform::SetMessagePumpHook([&] { ++pumped; });
    {
        TQxMapFileStream stream;
        const Bytes data = Pattern(4 * 65536, 8);
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    }
    platform::SetMessagePumpHook(nullptr);
    // 256 KiB copied, and the test expects at least one pump for each 64 KiB.
    EXPECT_GE(pumped, 4);
}

}  // namespace
