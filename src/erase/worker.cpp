#include "erase/worker.h"

#include <utility>

namespace erasure {

TWorker::~TWorker() {
    Join();
}

void TWorker::Start(TJob job, std::function<void()> done) {
    thread_ = std::thread([this, job = std::move(job), done = std::move(done)] {
        // Whatever the job raises is kept for the owner: a thread that ends
        // by an exception would end the program.
        try {
            job(stop_.get_token());
        } catch (...) {
            failure_ = std::current_exception();
        }
        if (done) done();
        finished_ = true;
    });
}

void TWorker::RequestStop() {
    stop_.request_stop();
}

bool TWorker::StopRequested() const {
    return stop_.stop_requested();
}

std::function<bool()> TWorker::StopPoll() const {
    return [token = stop_.get_token()] { return token.stop_requested(); };
}

void TWorker::Join() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

std::string ExceptionText(const std::exception_ptr& error, const std::string& unknown) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& raised) {
        return raised.what();
    } catch (...) {
        return unknown;
    }
}

}  // namespace erasure
