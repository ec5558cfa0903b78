// Files beyond 4 GiB: every method must cover every byte. The file is
// sparse and the writes are only recorded (the disk is not written), so the
// test needs no free space; the scramble still reads the whole file.
#include <gtest/gtest.h>

#include <algorithm>

#include "shred/dispatch.h"
#include "shred/scramble.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

constexpr int64_t kLargeSize = (int64_t{4} << 30) + 3 * 8192 + 1000;

class LargeFileTest : public ShredTest {
  protected:
    fs::path MakeSparseFile() {
        const fs::path file = Path("large");
        WriteFile(file, "");
        fs::resize_file(file, static_cast<uintmax_t>(kLargeSize));
        return file;
    }
};

bool IsNonDecreasingPercentage(const std::vector<int32_t>& values) {
    return std::is_sorted(values.begin(), values.end()) &&
           std::all_of(values.begin(), values.end(), [](int32_t v) { return v >= 0 && v <= 100; });
}

TEST_F(LargeFileTest, StandardOverwritesEveryByteInEachOfThreePasses) {
    const fs::path file = MakeSparseFile();
    TIoRecorder io;
    io.pretend = true;
    TPassRecorder progress;
    TMethodFlags flags;
    flags.Select(wmStandard);
    EXPECT_TRUE(WipeFile(flags, file.string(), nullptr, progress.Callback()));
    const auto passes = io.WritesPerFlush();
    ASSERT_EQ(passes.size(), 3u);
    for (const auto& pass : passes) EXPECT_TRUE(CoversInOrder(pass, kLargeSize));
    EXPECT_EQ(progress.calls.back(), std::make_pair(3, 3));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LargeFileTest, MilitaryOverwritesEveryByteInEachOfSevenPasses) {
    const fs::path file = MakeSparseFile();
    TIoRecorder io;
    io.pretend = true;
    TWipeRecorder progress;
    TMethodFlags flags;
    flags.Select(wmMilitary);
    EXPECT_TRUE(WipeFile(flags, file.string(), progress.Callback(), nullptr));
    const auto passes = io.WritesPerFlush();
    ASSERT_EQ(passes.size(), 7u);
    for (const auto& pass : passes) EXPECT_TRUE(CoversInOrder(pass, kLargeSize));
    ASSERT_GE(progress.positions.size(), 2u);
    EXPECT_TRUE(std::all_of(progress.positions.begin(), progress.positions.end(),
                            [](int32_t v) { return v >= 0 && v <= 100; }));
    // The report before the last write of the seventh pass, then the end.
    EXPECT_EQ(*(progress.positions.end() - 2), 99);
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_TRUE(ListFolder(dir_).empty());
}

TEST_F(LargeFileTest, NsaScramblesEveryChunkAndTheTailInPlace) {
    const fs::path file = MakeSparseFile();
    TIoRecorder io;
    io.pretend = true;
    TWipeRecorder progress;
    TMethodFlags flags;
    flags.Select(wmNSA);
    EXPECT_TRUE(WipeFile(flags, file.string(), progress.Callback(), nullptr));
    const auto writes = io.WritesPerFlush();
    ASSERT_EQ(writes.size(), 1u);  // one flush, after the last write
    // Salt and IV, then every chunk where it was read.
    const auto& all = writes.front();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].offset, kScrambleSaltOffset);
    EXPECT_EQ(all[1].offset, kScrambleIvOffset);
    EXPECT_TRUE(CoversInOrder({all.begin() + 2, all.end()}, kLargeSize));
    EXPECT_EQ(all.back().count, static_cast<size_t>(kLargeSize % kScrambleChunkSize));
    EXPECT_TRUE(IsNonDecreasingPercentage(progress.positions));
    EXPECT_EQ(progress.positions.size(), static_cast<size_t>(kLargeSize / 8192) + 2);
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace shred::testing
