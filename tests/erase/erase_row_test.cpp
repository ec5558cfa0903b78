// The erase layer decides what became of each row from what the engine and
// the walk did: never "erased" for a survivor, never a file the row did not
// list.
#include <gtest/gtest.h>

#include "row_cases.h"

namespace erasure::testing {
namespace {

class RowOutcome : public ::testing::TestWithParam<TRowCase> {};

TEST_P(RowOutcome, IsWhatTheEngineDid) {
    const TRowCase& c = GetParam();
    const TCaseFolder work(c.name);
    const TOutcome outcome = RunCase(c, work.Path());
    EXPECT_EQ(VerdictName(outcome.verdict), std::string(VerdictName(c.verdict)));
    EXPECT_EQ(outcome.reason, Expand(c.reason, outcome));
    EXPECT_EQ(outcome.Erased(), c.verdict == TVerdict::kErased);
    if (c.verdict == TVerdict::kStopped) {
        ASSERT_FALSE(outcome.leftAs.empty());
        EXPECT_TRUE(fs::exists(outcome.leftAs));
        EXPECT_NE(outcome.reason.find(outcome.leftAs), std::string::npos) << outcome.reason;
    }
    if (c.check) c.check(work.Path());
}

INSTANTIATE_TEST_SUITE_P(Rows, RowOutcome, ::testing::ValuesIn(RowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace erasure::testing
