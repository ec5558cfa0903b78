// The result box says every row outcome in the erase layer's words: rows not
// erased with their reasons and what they left, rows not found under their
// own heading, and "Erasing complete!" only when the row was erased.
#include <gtest/gtest.h>

#include "row_cases.h"
#include "ui/erase_run.h"

namespace ui {
namespace {

using erasure::testing::TRowCase;

class ResultBoxRows : public ::testing::TestWithParam<TRowCase> {};

TEST_P(ResultBoxRows, SayTheOutcome) {
    const TRowCase& c = GetParam();
    const erasure::testing::TCaseFolder work(c.name);
    TRunOutcome run;
    run.rows = 1;
    run.outcomes.push_back({0, erasure::testing::RunCase(c, work.Path())});
    run.cancelled = run.outcomes[0].outcome.verdict == erasure::TVerdict::kStopped;
    const erasure::TOutcome& outcome = run.outcomes[0].outcome;
    EXPECT_EQ(ResultDetails(run).toStdString(), erasure::testing::Expand(c.resultDetail, outcome));
    EXPECT_EQ(ResultSummary(run).isEmpty(), c.verdict == erasure::TVerdict::kErased);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResultBoxRows, ::testing::ValuesIn(erasure::testing::RowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
