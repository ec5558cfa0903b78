#include "shred/random_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace shred::testing {
namespace {

// The eager buffer drawn from the same point as a lazy pattern, and what the
// process generator looks like after each.
struct TBothWays {
    explicit TBothWays(uint64_t seed) : eager(std::make_unique<TPatternBuffer>()) {
        platform::RandomSeed(seed);
        FillRandomBuffer(*eager);
        afterEager = platform::RandomSnapshot();
        platform::RandomSeed(seed);
        lazy = std::make_unique<TRandomPattern>(TRandomPattern::Draw());
        afterLazy = platform::RandomSnapshot();
    }

    ::testing::AssertionResult SameOver(size_t begin, size_t end) const {
        for (size_t i = begin; i < end; ++i) {
            if (lazy->Bytes()[i] != (*eager)[i]) {
                return ::testing::AssertionFailure() << "byte " << i << " differs";
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<TPatternBuffer> eager;
    std::unique_ptr<TRandomPattern> lazy;
    platform::RandomGenerator afterEager;
    platform::RandomGenerator afterLazy;
};

TEST(RandomPatternTest, DrawLeavesTheGeneratorWhereTheWholeBufferWould) {
    for (const uint64_t seed : {0ull, 1ull, 20261212ull}) {
        const TBothWays both(seed);
        EXPECT_EQ(both.afterLazy, both.afterEager) << "seed " << seed;
    }
}

// Ranges that leave one-byte gaps, touch, cover, reach past the end, then
// random ranges overlapping earlier ones or inside them, in any order: every
// range filled holds the eager bytes, and so do all ranges filled before.
TEST(RandomPatternTest, FilledRangesHoldTheBytesOfTheWholeBuffer) {
    std::mt19937 pick(12);
    for (const uint64_t seed : {3ull, 4ull, 5ull}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const TBothWays both(seed);
        std::vector<std::pair<size_t, size_t>> ranges = {
            {10, 20}, {21, 30}, {30, 31}, {0, 40}, {65535, 70000}, {7, 7}, {39, 41}};
        for (int round = 0; round < 40; ++round) {
            const size_t begin = pick() % kPatternBufferSize;
            const size_t length = pick() % (round % 4 == 0 ? kPatternBufferSize : 5000);
            ranges.emplace_back(begin, begin + length);
        }
        for (size_t done = 0; done < ranges.size(); ++done) {
            both.lazy->Fill(ranges[done].first, ranges[done].second);
            for (size_t i = 0; i <= done; ++i) {
                const size_t end = std::min(ranges[i].second, kPatternBufferSize);
                ASSERT_TRUE(both.SameOver(ranges[i].first, end)) << "range " << i;
            }
        }
        both.lazy->Fill(0, kPatternBufferSize);
        EXPECT_TRUE(both.SameOver(0, kPatternBufferSize));
    }
}

// A pass reads from its start offset to the end of the buffer (or size
// bytes), then whole buffers from 0, the last one cut to what is left.
TEST(RandomPatternTest, ForPassFillsEveryByteThePassReads) {
    struct Case {
        uint32_t offset;
        int64_t size;
    };
    for (const Case& c :
         {Case{100, 0}, Case{100, 50}, Case{65435, 50}, Case{30000, 4096}, Case{64000, 4096},
          Case{65435, 65536}, Case{1, 65536}, Case{500, 200000}, Case{65000, int64_t{3} << 30}}) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", size " << c.size);
        const TBothWays both(c.offset);  // each case from another point
        const TPatternBuffer& bytes = both.lazy->ForPass(c.offset, c.size);
        EXPECT_EQ(&bytes, &both.lazy->Bytes());
        const int64_t first = std::min<int64_t>(c.size, kPatternBufferSize - c.offset);
        EXPECT_TRUE(both.SameOver(c.offset, c.offset + static_cast<size_t>(first)));
        const int64_t wrapped = std::min<int64_t>(c.size - first, kPatternBufferSize);
        EXPECT_TRUE(both.SameOver(0, static_cast<size_t>(wrapped)));
    }
}

TEST(RandomPatternTest, AFilledBufferIsReadAsItIs) {
    auto buffer = std::make_unique<TPatternBuffer>();
    for (size_t i = 0; i < buffer->size(); ++i) (*buffer)[i] = static_cast<uint8_t>(i * 31);
    const platform::RandomGenerator before = platform::RandomSnapshot();
    TRandomPattern pattern(*buffer);
    EXPECT_EQ(&pattern.ForPass(7, 200000), buffer.get());
    pattern.Fill(0, kPatternBufferSize);
    EXPECT_EQ((*buffer)[1000], static_cast<uint8_t>(1000 * 31));
    EXPECT_EQ(platform::RandomSnapshot(), before);
}

}  // namespace
}  // namespace shred::testing
