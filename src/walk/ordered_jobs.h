// Several jobs at once, in list order: jobs start in the order they are
// added, at most `width` run at any moment, and their results come back on
// the caller's thread in that same order, whichever finishes first. With a
// width of 1 every job runs on the caller's thread, one after another, with
// no thread started: exactly a plain loop.
//
// The number of results waiting behind a slow earlier job is bounded too,
// so a walk of a million small files behind one large file holds a bounded
// number of results, not a million.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace walk {

template <class Result>
class TOrderedJobs {
  public:
    using Job = std::function<Result()>;
    // A job's result, or the error it raised (then result is
    // default-constructed). Called on the caller's thread, in list order;
    // what it raises leaves the Add or Finish that called it.
    using Deliver = std::function<void(Result result, std::exception_ptr error)>;

    // Results waiting behind the oldest job, per job that may run.
    static constexpr size_t kWaitingPerJob = 16;

    TOrderedJobs(size_t width, Deliver deliver) : deliver_(std::move(deliver)) { SetWidth(width); }

    // Waits for every job still running; results not handed back yet are
    // dropped (Finish hands them back).
    ~TOrderedJobs() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return running_ == 0; });
        quit_ = true;
        lock.unlock();
        work_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    TOrderedJobs(const TOrderedJobs&) = delete;
    TOrderedJobs& operator=(const TOrderedJobs&) = delete;

    // Jobs that may run at once from the next Add on (at least 1).
    void SetWidth(size_t width) {
        const std::lock_guard<std::mutex> lock(mutex_);
        width_ = std::max<size_t>(width, 1);
    }

    // Starts job once fewer than width jobs run (and not too many results
    // wait), handing back meanwhile every result that is ready, in order.
    void Add(Job job) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            DeliverReady(lock);
            if (running_ < width_ && waiting_.size() < width_ * kWaitingPerJob) break;
            changed_.wait(lock);
        }
        if (width_ == 1 && waiting_.empty()) {
            // Nothing runs and nothing waits: the caller runs it itself.
            lock.unlock();
            Result result{};
            std::exception_ptr error;
            try {
                result = job();
            } catch (...) {
                error = std::current_exception();
            }
            deliver_(std::move(result), error);
            return;
        }
        auto slot = std::make_shared<TSlot>();
        slot->job = std::move(job);
        waiting_.push_back(slot);
        queue_.push_back(slot);
        ++running_;
        if (idle_ < queue_.size() && threads_.size() < width_) {
            threads_.emplace_back([this] { Work(); });
        }
        lock.unlock();
        work_.notify_one();
    }

    // Runs step on the caller's thread once every job added before it has
    // been handed back (at once when none is waiting).
    void AddInOrder(std::function<void()> step) {
        std::unique_lock<std::mutex> lock(mutex_);
        DeliverReady(lock);
        if (waiting_.empty()) {
            lock.unlock();
            step();
            return;
        }
        auto slot = std::make_shared<TSlot>();
        slot->step = std::move(step);
        slot->done = true;
        waiting_.push_back(std::move(slot));
    }

    // Hands back everything added so far, waiting for what still runs.
    void Finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            DeliverReady(lock);
            if (waiting_.empty()) return;
            changed_.wait(lock);
        }
    }

  private:
    struct TSlot {
        Job job;
        std::function<void()> step;  // set for an in-order step instead of a job
        Result result{};
        std::exception_ptr error;
        bool done = false;
    };

    // Hands back the ready results at the head, in order, with the lock
    // released meanwhile so that the jobs go on.
    void DeliverReady(std::unique_lock<std::mutex>& lock) {
        while (!waiting_.empty() && waiting_.front()->done) {
            std::shared_ptr<TSlot> slot = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            // Re-locked on every way out, a raising deliver included.
            struct TRelock {
                std::unique_lock<std::mutex>& lock;
                ~TRelock() { lock.lock(); }
            } relock{lock};
            if (slot->step) {
                slot->step();
            } else {
                deliver_(std::move(slot->result), slot->error);
            }
        }
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            --idle_;
            if (quit_) return;
            std::shared_ptr<TSlot> slot = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                slot->result = slot->job();
            } catch (...) {
                slot->error = std::current_exception();
            }
            slot->job = nullptr;  // what it captured goes now, not when handed back
            lock.lock();
            slot->done = true;
            --running_;
            changed_.notify_all();
        }
    }

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable work_;                // a job is queued, or the threads are to end
    std::condition_variable changed_;             // a job finished
    std::deque<std::shared_ptr<TSlot>> waiting_;  // not handed back yet, in list order
    std::deque<std::shared_ptr<TSlot>> queue_;    // not started yet
    std::vector<std::thread> threads_;
    size_t width_ = 1;
    size_t running_ = 0;  // queued or running
    size_t idle_ = 0;
    bool quit_ = false;
};

}  // namespace walk
