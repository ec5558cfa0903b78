#include "shred/three_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/runtime.h"
#include "platform/seams.h"
#include "shred/verify.h"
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

// --- Any pass schedule ----------------------------------------------------

// What the file holds after each pass of schedule, replayed from the same
// seed: every pass draws its start offset (never the one before), a pattern
// pass repeats its bytes from that offset on, a random pass reads the
// random buffer from it.
std::vector<std::string> ExpectedPasses(TPassSchedule schedule, const TPatternBuffer& random,
                                        size_t size) {
    std::vector<std::string> passes;
    uint32_t offset = 0;
    for (const TOverwritePass& pass : schedule) {
        const uint32_t previous = offset;
        do {
            offset = platform::Random(kStartOffsetBound);
        } while (offset == previous);
        std::string content(size, '\0');
        for (size_t j = 0; j < size; ++j) {
            content[j] = static_cast<char>(pass.kind == TOverwritePass::TKind::kRandom
                                               ? random[(offset + j) % kPatternBufferSize]
                                               : pass.bytes[(offset + j) % pass.length]);
        }
        passes.push_back(std::move(content));
    }
    return passes;
}

// 35 passes of every kind: random passes at both ends, fills, and patterns
// of two and three bytes, whose rhythm must survive the wrap round the
// pattern buffer.
std::vector<TOverwritePass> ThirtyFivePasses() {
    std::vector<TOverwritePass> schedule;
    for (uint8_t k = 0; k < 35; ++k) {
        if (k < 4 || k >= 31) {
            schedule.push_back(TOverwritePass::Random());
        } else if (k % 3 == 0) {
            const uint8_t bytes[] = {uint8_t(k * 7), uint8_t(k * 11 + 1), uint8_t(k * 13 + 2)};
            schedule.push_back(TOverwritePass::Pattern(bytes));
        } else if (k % 3 == 1) {
            const uint8_t bytes[] = {uint8_t(k * 5), uint8_t(255 - k)};
            schedule.push_back(TOverwritePass::Pattern(bytes));
        } else {
            schedule.push_back(TOverwritePass::Fill(uint8_t(k * 17)));
        }
    }
    return schedule;
}

// The engine is not bound to three passes or to its first two fills: a
// schedule of one pass and one of 35 are written pass by pass, byte for
// byte, each flushed and reported as done of the schedule's length.
TEST_F(ThreePassTest, AnyScheduleIsWrittenPassByPass) {
    const std::vector<TOverwritePass> one{TOverwritePass::Fill(0x55)};
    const std::vector<TOverwritePass> many = ThirtyFivePasses();
    const fs::path file = Path("victim");
    auto random = std::make_unique<TPatternBuffer>();
    FillRandomBuffer(*random);
    for (const std::vector<TOverwritePass>* schedule : {&one, &many}) {
        // Over two buffers, so every pass wraps round its buffer twice.
        for (const size_t size : {0, 1000, 150000}) {
            SCOPED_TRACE(::testing::Message() << schedule->size() << " passes, size " << size);
            WriteFile(file, SampleContent(size));
            platform::RandomSeed(11);
            const std::vector<std::string> expected = ExpectedPasses(*schedule, *random, size);

            std::vector<std::string> written;
            platform::seams::SetFlushHook([&written](const std::string& path) {
                written.push_back(ReadFile(path));
                return 0u;
            });
            TPassRecorder progress;
            platform::RandomSeed(11);
            uint32_t error = 0;
            platform::File stream = platform::File::Open(
                file.string(), platform::FileAccess::kReadWrite,
                platform::FileDisposition::kOpenExisting, platform::kFileFlagNone, error);
            ASSERT_TRUE(stream.IsOpen());
            EXPECT_TRUE(OverwriteStream(stream, *random, *schedule, progress.Callback()));
            platform::seams::ResetAll();

            const auto total = static_cast<int32_t>(schedule->size());
            std::vector<std::pair<int32_t, int32_t>> reports;
            for (int32_t done = 1; done <= total; ++done) reports.emplace_back(done, total);
            EXPECT_EQ(progress.calls, reports);
            ASSERT_EQ(written.size(), expected.size());
            for (size_t pass = 0; pass < expected.size(); ++pass) {
                EXPECT_TRUE(written[pass] == expected[pass]) << "pass " << pass + 1;
            }
            EXPECT_EQ(fs::file_size(file), size);
        }
    }
}

// The read-back after a pattern pass compares against the pattern's own
// wrap, not the random buffer's.
TEST_F(ThreePassTest, AReadBackFollowsAPatternAcrossItsWrap) {
    const uint8_t bytes[] = {0xA1, 0x3C, 0x5E};
    const TOverwritePass pass = TOverwritePass::Pattern(bytes);
    const size_t span = kPatternBufferSize - kPatternBufferSize % 3;
    auto buffer = std::make_unique<TPatternBuffer>();
    for (size_t i = 0; i < kPatternBufferSize; ++i) (*buffer)[i] = pass.bytes[i % 3];
    const uint32_t startOffset = 1000;
    const size_t size = 200000;
    std::string content(size, '\0');
    for (size_t j = 0; j < size; ++j) content[j] = static_cast<char>(bytes[(startOffset + j) % 3]);

    struct TCase {
        const char* name;
        size_t wrap;
        bool matches;
    };
    for (const TCase& c : {TCase{"its own span", span, true},
                           TCase{"the whole buffer", kPatternBufferSize, false}}) {
        SCOPED_TRACE(c.name);
        TPatternContent written;
        written.Add(0, static_cast<int64_t>(size), *buffer, c.wrap, startOffset);
        int64_t difference = -1;
        bool same = true;
        for (size_t at = 0; at < size && same; at += 8192) {
            const size_t count = std::min<size_t>(8192, size - at);
            same = written.Matches(static_cast<int64_t>(at),
                                   reinterpret_cast<const uint8_t*>(content.data()) + at, count,
                                   difference);
        }
        EXPECT_EQ(same, c.matches);
        // The wrong wrap shows at its first byte.
        if (!c.matches) {
            EXPECT_EQ(difference, static_cast<int64_t>(kPatternBufferSize - startOffset));
        }
    }
}

TEST_F(ThreePassTest, AnEmptyScheduleWritesNothingAndIsNoSuccess) {
    const fs::path file = Path("victim");
    WriteFile(file, SampleContent(100));
    TIoRecorder io;
    EXPECT_FALSE(OverwriteFile(file.string(), TPassSchedule{}, nullptr));
    EXPECT_EQ(io.writes, 0u);
    EXPECT_EQ(ReadFile(file), SampleContent(100));
}

}  // namespace
}  // namespace shred::testing
