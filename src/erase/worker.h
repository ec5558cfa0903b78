// One piece of long work (an erase run, a free-space wipe, a count) on a
// thread of its own, with the one stop request that reaches everything the
// work runs: the owner's Cancel sets it, the engine polls it as its
// stopRequested, and the owner never waits for the thread without setting it
// first, so a worker is never abandoned and never waited for in vain.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace erasure {

class TWorker {
  public:
    // Polls stop (directly, or through the engine it hands StopPoll to) and
    // returns soon after a stop was requested.
    using TJob = std::function<void(std::stop_token stop)>;

    TWorker() = default;
    // Requests stop, then waits for the thread.
    ~TWorker();
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Runs job on a new thread, then done (may be empty) on that thread,
    // also when the job raised: done is the owner's "the work is over".
    // REQUIRES: Start was not called before (one worker, one piece of work).
    void Start(TJob job, std::function<void()> done = {});

    // Any thread; a request made before Start reaches the job at its first
    // poll. There is no taking it back.
    void RequestStop();
    bool StopRequested() const;
    // The stop request in the engine's shape (TWipeOptions::stopRequested,
    // TFreeSpaceOptions::stopRequested); it stays valid after the worker is
    // gone.
    std::function<bool()> StopPoll() const;

    // Requests stop, then waits for the thread: a job that is over is not
    // affected, one still running ends at its next poll. On the owner's
    // thread; nothing to do when nothing was started or it was joined.
    void Join();
    // True once the job and done have returned (any thread).
    bool Finished() const { return finished_; }

    // After Join: what escaped the job; null when it returned.
    std::exception_ptr Failure() const { return failure_; }

  private:
    std::stop_source stop_;
    std::exception_ptr failure_;
    std::atomic<bool> finished_ = false;
    std::thread thread_;
};

// The text of error: what() of a standard exception, otherwise unknown.
std::string ExceptionText(const std::exception_ptr& error, const std::string& unknown);

}  // namespace erasure
