#include "erase/progress_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace erasure {
namespace {

class ProgressMeterTest : public ::testing::Test {
  protected:
    TProgressMeter meter_{[this] { return now_; }};
    int64_t now_ = 1000;
};

// A pass in the engine's terms, as (pass, done) of a file of kSize bytes.
constexpr int64_t kSize = 1000;
struct TStep {
    int32_t pass;
    int64_t done;
    int32_t filePercent;
};

// The engine restarts its count with every pass; the meter's percentage is
// of all passes and never goes back.
TEST_F(ProgressMeterTest, PercentOfAFileCoversEveryPassAndNeverGoesBack) {
    struct TCase {
        const char* name;
        int32_t passes;
        std::vector<TStep> steps;
    };
    const std::vector<TCase> cases = {
        {"one pass", 1, {{1, 0, 0}, {1, 410, 41}, {1, 1000, 100}}},
        {"three passes",
         3,
         {{1, 500, 16}, {1, 1000, 33}, {2, 0, 33}, {2, 500, 50}, {3, 1000, 100}}},
        {"seven passes",
         7,
         {{1, 1000, 14}, {2, 0, 14}, {3, 0, 28}, {3, 870, 41}, {7, 0, 85}, {7, 1000, 100}}},
        // A pass the engine repeats from its start, or an older report
        // arriving late, does not move the line back.
        {"repeated pass", 3, {{2, 900, 63}, {2, 100, 63}, {1, 1000, 63}, {3, 0, 66}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProgressMeter meter([this] { return now_; });
        meter.BeginFile(kSize, c.passes, true);
        for (const TStep& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "pass " << step.pass << ", " << step.done);
            meter.Wrote(step.pass, c.passes, step.done, kSize);
            const TProgressFigures figures = meter.Figures();
            EXPECT_EQ(figures.filePercent, step.filePercent);
            EXPECT_EQ(figures.passes, c.passes);
            EXPECT_EQ(figures.percent, figures.filePercent);  // the file is the run
        }
    }
}

// The run's figures: listed work, files found on the way, a file that ends
// early (failed, refused) still moves the run on.
TEST_F(ProgressMeterTest, ARunCountsEveryFileOnceAndFilesThatEndEarly) {
    meter_.AddToTotal(2 * 100 * 3);  // two listed files of 100 bytes, Standard
    meter_.BeginFile(100, 3, false);
    meter_.Wrote(3, 3, 100, 100);
    meter_.EndFile();
    EXPECT_EQ(meter_.Figures().percent, 50);
    meter_.BeginFile(100, 3, false);
    meter_.Wrote(1, 3, 50, 100);
    meter_.EndFile();  // failed in its first pass
    EXPECT_EQ(meter_.Figures().done, 600u);
    EXPECT_EQ(meter_.Figures().percent, 100);
    // A file found in a folder adds its work: the percentage waits.
    meter_.BeginFile(600, 1, true);
    TProgressFigures figures = meter_.Figures();
    EXPECT_EQ(figures.total, 1200u);
    EXPECT_EQ(figures.percent, 100);  // never back
    EXPECT_EQ(figures.filePercent, 0);
    meter_.Wrote(1, 1, 600, 600);
    figures = meter_.Figures();
    EXPECT_EQ(figures.done, 1200u);
    EXPECT_EQ(figures.fileDone, 600u);
}

// A file that grew or shrank since it was listed: the engine's size wins,
// in the file's and in the run's total.
TEST_F(ProgressMeterTest, TheEnginesSizeReplacesTheListedOne) {
    meter_.BeginFile(100, 2, true);
    meter_.Wrote(1, 2, 100, 300);
    TProgressFigures figures = meter_.Figures();
    EXPECT_EQ(figures.total, 600u);
    EXPECT_EQ(figures.fileTotal, 600u);
    EXPECT_EQ(figures.percent, 16);
    meter_.EndFile();
    meter_.BeginFile(0, 7, true);  // an empty file is done as soon as it ends
    meter_.EndFile();
    EXPECT_EQ(meter_.Figures().percent, 100);
}

// The rate is over the last seconds only: a stall shows as a falling rate,
// and the time left follows it.
TEST_F(ProgressMeterTest, RateAndTimeLeftFollowTheRecentPast) {
    meter_.BeginFile(100'000, 1, true);
    EXPECT_EQ(meter_.Figures().bytesPerSecond, 0u);
    EXPECT_EQ(meter_.Figures().secondsLeft, -1);
    for (int step = 1; step <= 10; ++step) {  // 1,000 bytes a second
        now_ += 1000;
        meter_.Wrote(1, 1, step * 1000, 100'000);
    }
    TProgressFigures figures = meter_.Figures();
    EXPECT_EQ(figures.bytesPerSecond, 1000u);
    EXPECT_EQ(figures.secondsLeft, 90);
    for (int step = 1; step <= 9; ++step) {  // then 10,000 a second, to the end
        now_ += 1000;
        meter_.Wrote(1, 1, 10'000 + step * 10'000, 100'000);
    }
    figures = meter_.Figures();
    EXPECT_EQ(figures.bytesPerSecond, 10'000u);
    EXPECT_EQ(figures.secondsLeft, 0);
    now_ += TProgressMeter::kRateWindowMs * 2;  // nothing for a while
    meter_.Wrote(1, 1, 100'000, 100'000);
    EXPECT_LT(meter_.Figures().bytesPerSecond, 10'000u);
}

TEST_F(ProgressMeterTest, DueAtMostOncePerInterval) {
    std::vector<int64_t> drawn;
    for (int tick = 0; tick < 50; ++tick) {
        if (meter_.Due(100)) drawn.push_back(now_);
        now_ += 30;
    }
    EXPECT_EQ(drawn, (std::vector<int64_t>{1000, 1120, 1240, 1360, 1480, 1600, 1720, 1840, 1960,
                                           2080, 2200, 2320, 2440}));
}

TEST(PassesOfTest, EachMethodsPasses) {
    EXPECT_EQ(PassesOf(wmStandard), 3);
    EXPECT_EQ(PassesOf(wmMilitary), 7);
    EXPECT_EQ(PassesOf(wmNSA), 1);
}

}  // namespace
}  // namespace erasure
