// The erase layer decides what became of each row from what the engine and
// the walk did: never "erased" for a survivor, never a file the row did not
// list.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/signals.h"
#include "row_cases.h"
#include "shred/methods.h"
#include "test_files.h"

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
    if (c.verdict == TVerdict::kStopped && !outcome.folder) {
        ASSERT_FALSE(outcome.leftAs.empty());
        EXPECT_TRUE(fs::exists(outcome.leftAs));
        EXPECT_NE(outcome.reason.find(outcome.leftAs), std::string::npos) << outcome.reason;
    }
    if (c.check) c.check(work.Path());
}

INSTANTIATE_TEST_SUITE_P(Rows, RowOutcome, ::testing::ValuesIn(RowCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file larger than the process may write: every method reports "File too
// large" for it, and the program lives on to say so (the signal the kernel
// sends for it is ignored). Run in a child, which takes the limit.
TEST(FileSizeLimit, IsAReportedFailureInEveryMethod) {
    for (const shred::TMethod& row : shred::Methods()) {
        const TWipingMethod method = row.id;
        SCOPED_TRACE(MethodName(method));
        const TCaseFolder work(std::string("size-limit-") + MethodName(method));
        const fs::path file = work.Path() / "big";
        testsupport::WriteFile(file, std::string(1 << 20, 'b'));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::IgnoreFileSizeLimitSignal();
            const rlimit limit{64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
            TEraseOptions options;
            options.method = method;
            const TOutcome outcome = EraseRow(ListRow(file.string()), options);
            const bool reported = outcome.verdict == TVerdict::kNotErased &&
                                  outcome.reason.find("File too large") != std::string::npos;
            ::_exit(reported ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace erasure::testing
