// The worker that runs an erase run, a free-space wipe or a count: its one
// stop request reaches what it runs, it is told to stop before it is waited
// for, and what its work raises reaches its owner.
#include "erase/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "erase/erase_row.h"
#include "row_cases.h"

namespace erasure::testing {
namespace {

using namespace std::chrono_literals;

// Long enough that a job which never hears of its stop fails the test
// instead of hanging it; never reached by one that works.
constexpr auto kPatience = 20s;

// Set once by the job, waited for by the test.
class TSignal {
  public:
    void Set() {
        const std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return set_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// A job that says it runs and then polls until stopped, as the engine does
// between chunks; true in stopped when a stop ended it, false when only the
// patience ran out.
TWorker::TJob PollingJob(TSignal& running, std::atomic<bool>& stopped,
                         std::function<bool(std::stop_token)> poll) {
    return [&running, &stopped, poll = std::move(poll)](std::stop_token stop) {
        running.Set();
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (!poll(stop) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        stopped = poll(stop);
    };
}

struct PollCase {
    const char* name;
    // How the job reads the stop request: its own token, or the engine's
    // stopRequested made from the worker.
    bool engineShape;
};

void PrintTo(const PollCase& c, std::ostream* out) {
    *out << c.name;
}

class StopReachesTheJob : public ::testing::TestWithParam<PollCase> {
  protected:
    std::function<bool(std::stop_token)> Poll(const TWorker& worker) {
        if (!GetParam().engineShape) {
            return [](std::stop_token stop) { return stop.stop_requested(); };
        }
        return [engineStop = worker.StopPoll()](std::stop_token) { return engineStop(); };
    }
};

TEST_P(StopReachesTheJob, AndTheWorkerIsToldBeforeItIsWaitedFor) {
    TSignal running;
    std::atomic<bool> stopped = false;
    {
        TWorker worker;
        worker.Start(PollingJob(running, stopped, Poll(worker)));
        ASSERT_TRUE(running.Wait());
        EXPECT_FALSE(worker.Finished());
        // Leaving the scope is the owner going away mid-run: the destructor
        // stops the job before it waits for it.
    }
    EXPECT_TRUE(stopped);
}

TEST_P(StopReachesTheJob, ARequestBeforeTheStartIsSeenAtTheFirstPoll) {
    TSignal running;
    std::atomic<bool> stopped = false;
    TWorker worker;
    worker.RequestStop();
    worker.Start(PollingJob(running, stopped, Poll(worker)));
    worker.Join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(worker.Finished());
}

INSTANTIATE_TEST_SUITE_P(Worker, StopReachesTheJob,
                         ::testing::Values(PollCase{"Token", false}, PollCase{"EngineShape", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Worker, CancelWhileRunningThenJoinWaitsForTheJobToEnd) {
    TSignal running;
    std::atomic<bool> stopped = false;
    TWorker worker;
    worker.Start(
        PollingJob(running, stopped, [](std::stop_token stop) { return stop.stop_requested(); }));
    ASSERT_TRUE(running.Wait());
    worker.RequestStop();
    EXPECT_TRUE(worker.StopRequested());
    worker.Join();
    EXPECT_TRUE(worker.Finished());
    EXPECT_TRUE(stopped);
    // A second Join, and the destructor after it, have nothing to do.
    worker.Join();
}

// done is the owner's "the work is over": on the worker's thread, after the
// job, also after the job raised, with the failure already kept.
TEST(Worker, DoneComesAfterTheJobOnTheWorkersThread) {
    TWorker worker;
    std::thread::id jobThread;
    std::thread::id doneThread;
    bool failureKeptBeforeDone = false;
    worker.Start(
        [&](std::stop_token) {
            jobThread = std::this_thread::get_id();
            throw std::runtime_error("raised");
        },
        [&] {
            doneThread = std::this_thread::get_id();
            failureKeptBeforeDone = worker.Failure() != nullptr;
        });
    worker.Join();
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_EQ(doneThread, jobThread);
    EXPECT_TRUE(failureKeptBeforeDone);
}

struct FailureCase {
    const char* name;
    std::function<void()> job;
    bool failed;
    std::string text;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class WhatTheJobRaised : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WhatTheJobRaised, ReachesTheOwner) {
    const FailureCase& c = GetParam();
    TWorker worker;
    worker.Start([&c](std::stop_token) { c.job(); });
    worker.Join();
    EXPECT_EQ(worker.Failure() != nullptr, c.failed);
    EXPECT_EQ(ExceptionText(worker.Failure(), "something else"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, WhatTheJobRaised,
    ::testing::Values(
        FailureCase{"Nothing", [] {}, false, ""},
        FailureCase{"AStandardException",
                    [] { throw std::runtime_error("cannot write: No space left on device"); }, true,
                    "cannot write: No space left on device"},
        FailureCase{"OutOfMemory", [] { throw std::bad_alloc(); }, true, "std::bad_alloc"},
        FailureCase{"SomethingElse", [] { throw 42; }, true, "something else"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stop request handed to the engine as its stopRequested ends a real
// erase at its next chunk: the file is left as a stopped method leaves it.
TEST(Worker, ItsStopEndsAnEraseInTheEngine) {
    const TCaseFolder work("worker-stop");
    const fs::path file = work.Path() / "large";
    {
        std::ofstream out(file, std::ios::binary);
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 64; ++i) out << chunk;
    }
    TWorker worker;
    TSignal writing;
    TOutcome outcome;
    TEraseOptions options;
    options.method = wmStandard;
    options.wipe.stopRequested = worker.StopPoll();
    options.wipe.onBytes = [&writing](int32_t, int32_t, int64_t done, int64_t) {
        if (done > 0) writing.Set();
    };
    worker.Start([&](std::stop_token) { outcome = EraseRow(ListRow(file.string()), options); });
    ASSERT_TRUE(writing.Wait());
    worker.RequestStop();
    worker.Join();
    EXPECT_EQ(outcome.verdict, TVerdict::kStopped) << outcome.reason;
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace erasure::testing
