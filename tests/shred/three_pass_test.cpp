#include "shred/three_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/runtime.h"
#include "platform/seams.h"
#include "shred_test_support.h"

namespace shred::testing {
namespace {

using ThreePassTest = ShredTest;

TEST_F(ThreePassTest, ReportsEveryFlushedPassAndKeepsTheSize) {
    struct Case {
        size_t size;
        uint8_t passes;
        int32_t expectedPasses;
    };
    for (const Case& c :
         {Case{0, 3, 3}, Case{50, 3, 3}, Case{200000, 3, 3}, Case{50, 0, 1}, Case{50, 200, 10}}) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << ", passes " << int{c.passes});
        const fs::path file = Path("victim");
        WriteFile(file, SampleContent(c.size));
        TPassRecorder progress;
        TIoRecorder io;
        int paints = 0;
        platform::SetPaintPumpHook([&paints] { ++paints; });
        EXPECT_TRUE(OverwriteFile(file.string(), c.passes, progress.Callback()));
        platform::SetPaintPumpHook(nullptr);

        std::vector<std::pair<int32_t, int32_t>> expected;
        for (int32_t done = 1; done <= c.expectedPasses; ++done) {
            expected.emplace_back(done, c.expectedPasses);
        }
        EXPECT_EQ(progress.calls, expected);
        EXPECT_EQ(io.flushes, static_cast<size_t>(c.expectedPasses));
        EXPECT_EQ(paints, c.expectedPasses);  // fast writes repaint only at the end of a pass
        for (const auto& pass : io.WritesPerFlush()) {
            EXPECT_TRUE(CoversInOrder(pass, static_cast<int64_t>(c.size)));
        }
        EXPECT_EQ(fs::file_size(file), c.size);
    }
}

// The first chunk of a pass is 65536 minus the pass's start offset, so the
// writes reveal the offsets; replaying the generator from the same seed
// gives the random buffer the last pass was written from.
TEST_F(ThreePassTest, PassesWriteZerosOnesThenTheRandomBufferFromShiftingOffsets) {
    const size_t size = 150000;
    const fs::path file = Path("victim");
    WriteFile(file, SampleContent(size));
    TIoRecorder io;
    platform::RandomSeed(20240611);
    ASSERT_TRUE(OverwriteFile(file.string(), 10, nullptr));

    const auto passes = io.WritesPerFlush();
    ASSERT_EQ(passes.size(), 10u);
    std::vector<size_t> offsets;
    for (const auto& pass : passes) {
        ASSERT_TRUE(CoversInOrder(pass, size));
        ASSERT_GE(pass.size(), 3u);
        for (size_t i = 1; i < pass.size(); ++i) {
            EXPECT_EQ(pass[i].count, std::min<size_t>(kPatternBufferSize, size - pass[i].offset));
        }
        EXPECT_GE(pass.front().count, 101u);
        offsets.push_back(kPatternBufferSize - pass.front().count);
    }
    EXPECT_NE(offsets.front(), 0u);
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_NE(offsets[i], offsets[i - 1]);

    platform::RandomSeed(20240611);
    auto random = std::make_unique<TPatternBuffer>();
    FillRandomBuffer(*random);
    std::string expected(size, '\0');
    for (size_t j = 0; j < size; ++j) {
        expected[j] = static_cast<char>((*random)[(offsets.back() + j) % kPatternBufferSize]);
    }
    EXPECT_EQ(ReadFile(file), expected);
}

// The passes as they were written when the whole random buffer was drawn
// before the start offsets: the file after every pass, then the next draws.
struct TPassContents {
    std::vector<std::string> passes;
    std::vector<uint32_t> nextDraws;
};

std::vector<uint32_t> NextDraws() {
    std::vector<uint32_t> draws;
    for (const uint32_t bound : {1024u, 65436u, 36u, 1u << 31}) {
        draws.push_back(platform::Random(bound));
    }
    return draws;
}

TPassContents EagerPasses(size_t size, int32_t passes) {
    auto random = std::make_unique<TPatternBuffer>();
    FillRandomBuffer(*random);
    TPassContents contents;
    uint32_t offset = 0;
    for (int32_t pass = 0; pass < passes; ++pass) {
        const uint32_t previous = offset;
        do {
            offset = platform::Random(kStartOffsetBound);
        } while (offset == previous);
        std::string content(size, pass == 0 ? '\x00' : '\xFF');
        if (pass >= 2) {
            for (size_t j = 0; j < size; ++j) {
                content[j] = static_cast<char>((*random)[(offset + j) % kPatternBufferSize]);
            }
        }
        contents.passes.push_back(std::move(content));
    }
    contents.nextDraws = NextDraws();
    return contents;
}

enum class TEntry { kOverwriteFile, kStreamWithFilledBuffer };

// Runs the passes through entry and records the file after every flushed
// pass, then the next draws.
TPassContents WrittenPasses(TEntry entry, const fs::path& file, uint8_t passes) {
    TPassContents written;
    platform::seams::SetFlushHook([&written](const std::string& path) {
        written.passes.push_back(ReadFile(path));
        return 0u;
    });
    bool ok = false;
    if (entry == TEntry::kOverwriteFile) {
        ok = OverwriteFile(file.string(), passes, nullptr);
    } else {
        auto buffer = std::make_unique<TPatternBuffer>();
        FillRandomBuffer(*buffer);
        uint32_t error = 0;
        platform::File stream = platform::File::Open(
            file.string(), platform::FileAccess::kReadWrite,
            platform::FileDisposition::kOpenExisting, platform::kFileFlagNone, error);
        ok = stream.IsOpen() && OverwriteStream(stream, *buffer, passes, nullptr);
    }
    platform::seams::ResetAll();
    EXPECT_TRUE(ok);
    written.nextDraws = NextDraws();
    return written;
}

// The random buffer is only computed where a pass reads it; what reaches the
// file, pass after pass, and every later draw must stay as they were, also
// through the entry point that takes a filled buffer.
TEST_F(ThreePassTest, PassesAndLaterDrawsAreThoseOfTheWholeBufferDrawnFirst) {
    const fs::path file = Path("victim");
    for (const TEntry entry : {TEntry::kOverwriteFile, TEntry::kStreamWithFilledBuffer}) {
        for (const size_t size : {0, 50, 4096, 65536, 200000}) {
            for (const uint8_t passes : {3, 10}) {
                for (const uint64_t seed : {1, 2, 3}) {
                    SCOPED_TRACE(::testing::Message()
                                 << (entry == TEntry::kOverwriteFile ? "file" : "stream")
                                 << ", size " << size << ", passes " << int{passes} << ", seed "
                                 << seed);
                    platform::RandomSeed(seed);
                    const TPassContents expected = EagerPasses(size, passes);
                    WriteFile(file, SampleContent(size));
                    platform::RandomSeed(seed);
                    const TPassContents written = WrittenPasses(entry, file, passes);

                    ASSERT_EQ(written.passes.size(), expected.passes.size());
                    for (size_t pass = 0; pass < expected.passes.size(); ++pass) {
                        // Not EXPECT_EQ: a failure would print 200,000 bytes twice.
                        EXPECT_TRUE(written.passes[pass] == expected.passes[pass])
                            << "pass " << pass + 1;
                    }
                    EXPECT_EQ(written.nextDraws, expected.nextDraws);
                }
            }
        }
    }
}

TEST_F(ThreePassTest, FillRandomBufferUsesTheLowBitsOfDrawsBelow1024) {
    platform::RandomSeed(7);
    auto buffer = std::make_unique<TPatternBuffer>();
    FillRandomBuffer(*buffer);
    platform::RandomSeed(7);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ((*buffer)[i], static_cast<uint8_t>(platform::Random(1024)));
    }
    EXPECT_GT(std::set<uint8_t>(buffer->begin(), buffer->end()).size(), 250u);
}

TEST_F(ThreePassTest, CancelAfterTheFirstPassLeavesZerosAndKeepsTheFile) {
    const fs::path file = Path("victim");
    WriteFile(file, SampleContent(100000));
    TPassRecorder progress;
    progress.cancelAtCall = 1;
    EXPECT_FALSE(WipeFileStandard(file.string(), progress.Callback()));
    EXPECT_EQ(progress.calls.size(), 1u);
    const std::string content = ReadFile(file);
    EXPECT_EQ(content.size(), 100000u);
    EXPECT_TRUE(AllBytesAre(content, 0x00));
}

// A file whose passes did not all reach the disk must never be deleted.
TEST_F(ThreePassTest, FailedWriteOrFlushEndsTheRunAndKeepsTheFile) {
    struct Case {
        const char* name;
        size_t failWriteAt;
        size_t failFlushAt;
        size_t expectedReports;
        int expectedFill;  // -1: the original content
    };
    // 100 bytes are one write per pass, whatever the start offset.
    for (const Case& c : {Case{"first write", 1, 0, 0, -1}, Case{"second pass", 2, 0, 1, 0x00},
                          Case{"third pass", 3, 0, 2, 0xFF}, Case{"first flush", 0, 1, 0, 0x00},
                          Case{"last flush", 0, 3, 2, -2}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = Path("victim");
        const std::string original = SampleContent(100);
        WriteFile(file, original);
        TPassRecorder progress;
        {
            TIoRecorder io;
            io.failWriteAt = c.failWriteAt;
            io.failFlushAt = c.failFlushAt;
            EXPECT_FALSE(WipeFileStandard(file.string(), progress.Callback()));
        }
        EXPECT_EQ(progress.calls.size(), c.expectedReports);
        ASSERT_TRUE(fs::exists(file));
        const std::string content = ReadFile(file);
        EXPECT_EQ(content.size(), original.size());
        if (c.expectedFill == -1) {
            EXPECT_EQ(content, original);
        }
        if (c.expectedFill >= 0) {
            EXPECT_TRUE(AllBytesAre(content, uint8_t(c.expectedFill)));
        }
    }
}

TEST_F(ThreePassTest, ReadOnlyFileRaisesAnOpenErrorAndStaysUntouched) {
    const fs::path file = Path("victim");
    WriteFile(file, SampleContent(1000));
    MakeReadOnly(file);
    try {
        WipeFileStandard(file.string(), nullptr);
        FAIL() << "no error raised";
    } catch (const platform::EOSError& error) {
        EXPECT_EQ(error.Code(), platform::kErrorAccessDenied);
    }
    EXPECT_EQ(ReadFile(file), SampleContent(1000));
}

TEST_F(ThreePassTest, NothingOfThatNameGivesFalseWithoutError) {
    fs::create_directory(Path("folder"));
    EXPECT_FALSE(OverwriteFile(Path("missing").string(), 3, nullptr));
    EXPECT_FALSE(OverwriteFile(Path("folder").string(), 3, nullptr));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(ThreePassTest, PumpIfDuePumpsAfterThreeSecondsOrAcrossAWrap) {
    int paints = 0;
    platform::SetPaintPumpHook([&paints] { ++paints; });
    const uint64_t now = platform::GetTickCount();
    if (now < kRepaintIntervalMs + 1000) GTEST_SKIP() << "tick count too close to its start";

    uint64_t mark = now;
    PumpIfDue(mark);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(mark, now);

    mark = now - kRepaintIntervalMs;
    PumpIfDue(mark);
    EXPECT_EQ(paints, 1);
    EXPECT_GE(mark, now);

    mark = uint64_t{1} << 40;  // ahead of any 32-bit tick count
    PumpIfDue(mark);
    EXPECT_EQ(paints, 2);
    EXPECT_LT(mark, uint64_t{1} << 32);
    platform::SetPaintPumpHook(nullptr);
}

}  // namespace
}  // namespace shred::testing
