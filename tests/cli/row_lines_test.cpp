// rivuva-shred says every row outcome in the erase layer's words: a line per
// entry left or warned about, then the row's own line where its entries do
// not say it.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/shred/shred_cli.h"
#include "row_cases.h"

namespace cli {
namespace {

using erasure::testing::TRowCase;

class RowLines : public ::testing::TestWithParam<TRowCase> {};

TEST_P(RowLines, SayTheOutcome) {
    const TRowCase& c = GetParam();
    const erasure::testing::TCaseFolder work(c.name);
    const erasure::TOutcome outcome = erasure::testing::RunCase(c, work.Path());
    std::ostringstream err;
    TReportLines lines(err);
    ReportOutcome(outcome, lines);
    EXPECT_EQ(err.str(), erasure::testing::Expand(c.cliLines, outcome));
}

INSTANTIATE_TEST_SUITE_P(Rows, RowLines, ::testing::ValuesIn(erasure::testing::RowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli
