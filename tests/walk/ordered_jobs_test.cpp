// The ordered job runner: results in list order whatever finishes first, no
// more than the width in flight, errors in their place, one at a time on the
// caller's thread with a width of 1.
#include "walk/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace walk {
namespace {

using namespace std::chrono_literals;

// Lets job k finish only after every later job has: the last added
// finishes first.
class TReverseOrder {
  public:
    explicit TReverseOrder(int count) : count_(count) {}
    void FinishAfterLater(int k) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return gone_ == count_ - 1 - k; });
        ++gone_;
        finished.push_back(k);
        changed_.notify_all();
    }
    std::vector<int> finished;  // in the order they went

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int count_;
    int gone_ = 0;
};

TEST(OrderedJobs, HandsResultsBackInListOrderWhateverFinishesFirst) {
    constexpr int kJobs = 4;
    TReverseOrder reverse(kJobs);
    std::vector<int> delivered;
    const std::thread::id caller = std::this_thread::get_id();
    {
        TOrderedJobs<int> jobs(kJobs, [&](int result, std::exception_ptr error) {
            EXPECT_FALSE(error);
            EXPECT_EQ(std::this_thread::get_id(), caller);
            delivered.push_back(result);
        });
        for (int k = 0; k < kJobs; ++k) {
            jobs.Add([&, k] {
                reverse.FinishAfterLater(k);
                return k;
            });
        }
        jobs.Finish();
    }
    EXPECT_EQ(reverse.finished, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderedJobs, KeepsAtMostTheWidthInFlight) {
    for (const size_t width : {size_t{1}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE(width);
        std::atomic<int> inFlight = 0;
        std::atomic<int> most = 0;
        std::vector<int> delivered;
        TOrderedJobs<int> jobs(
            width, [&](int result, std::exception_ptr) { delivered.push_back(result); });
        for (int k = 0; k < 40; ++k) {
            jobs.Add([&, k] {
                const int now = ++inFlight;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (k % 3)));
                --inFlight;
                return k;
            });
        }
        jobs.Finish();
        EXPECT_LE(most.load(), static_cast<int>(width));
        if (width > 1) {
            EXPECT_GT(most.load(), 1);
        }
        ASSERT_EQ(delivered.size(), 40u);
        for (int k = 0; k < 40; ++k) EXPECT_EQ(delivered[size_t(k)], k);
    }
}

// A width of 1 is a plain loop: each job runs on the caller's thread and is
// handed back before the next one starts.
TEST(OrderedJobs, WidthOneRunsEachJobOnTheCallersThreadInTurn) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::string> events;
    TOrderedJobs<int> jobs(1, [&](int result, std::exception_ptr) {
        events.push_back("done " + std::to_string(result));
    });
    for (int k = 0; k < 3; ++k) {
        jobs.Add([&, k] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            events.push_back("run " + std::to_string(k));
            return k;
        });
    }
    jobs.AddInOrder([&] { events.push_back("step"); });
    EXPECT_EQ(events, (std::vector<std::string>{"run 0", "done 0", "run 1", "done 1", "run 2",
                                                "done 2", "step"}));
}

// An error a job raises is handed back in its place; the others go on. A
// step added between jobs runs between their results.
TEST(OrderedJobs, AnErrorReachesItsResultAndStepsKeepTheirPlace) {
    std::vector<std::string> events;
    TOrderedJobs<int> jobs(3, [&](int result, std::exception_ptr error) {
        if (!error) return events.push_back(std::to_string(result));
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& raised) {
            events.push_back(std::string("error ") + raised.what());
        }
    });
    for (int k = 0; k < 6; ++k) {
        if (k == 3) jobs.AddInOrder([&] { events.push_back("step"); });
        jobs.Add([k]() -> int {
            // The earlier jobs take longer, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (6 - k)));
            if (k == 2) throw std::runtime_error("disk gone");
            return k;
        });
    }
    jobs.Finish();
    EXPECT_EQ(events,
              (std::vector<std::string>{"0", "1", "error disk gone", "step", "3", "4", "5"}));
}

// A caller that raises while it takes a result (a stop) leaves the runner
// usable: the jobs in flight end before the runner goes.
TEST(OrderedJobs, ARaisingDeliverLeavesThroughAddAndTheRunnerWaitsForItsJobs) {
    std::atomic<int> ran = 0;
    bool raised = false;
    {
        TOrderedJobs<int> jobs(4, [&](int result, std::exception_ptr) {
            if (result == 1) throw std::runtime_error("stop");
        });
        try {
            for (int k = 0; k < 50; ++k) {
                jobs.Add([&, k] {
                    std::this_thread::sleep_for(1ms);
                    ++ran;
                    return k;
                });
            }
            jobs.Finish();
        } catch (const std::runtime_error&) {
            raised = true;
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_LT(ran.load(), 50);
}

}  // namespace
}  // namespace walk
