/*
 * Makes the handler calls of files erased at once come out as if from one file at a time. Lanes
 * wait in open_ in the order opened, and Advance brings the front lane into view: first its
 * onView, then whatever it kept. Each closed front lane is said out, removed, and followed by its
 * last step before the next lane comes into view; Advance stops at the first lane still open.
 * Every funnel and lane call takes the one recursive lock, so steps run inside Advance may open,
 * close or note lanes again.
 */
#include "erase/file_funnel.h"

#include <algorithm>
#include <utility>

namespace erasure {

// One thing a lane out of view would have said.
struct TFileFunnel::TLane::TKept {
    // Each kept call uses only the fields of its kind: path and size for kFileStarted, pass,
    // passes, done and bytesSize for kBytes, and entry for kEntry.
    enum class TKind { kFileStarted, kBytes, kEntry } kind;
    std::string path;
    uint64_t size = 0;
    int32_t pass = 0;
    int32_t passes = 0;
    int64_t done = 0;
    int64_t bytesSize = 0;
    TEntry entry;
};

TFileFunnel::TFileFunnel(TEraseHandler& out, TBytesProgressEvent onBytes,
                         std::function<bool()> stopRequested)
    : out_(out), onBytes_(std::move(onBytes)), stopRequested_(std::move(stopRequested)) {}

TFileFunnel::~TFileFunnel() = default;

std::shared_ptr<TFileFunnel::TLane> TFileFunnel::Open(std::function<void()> onView) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    std::shared_ptr<TLane> lane(new TLane(*this));
    lane->onView_ = std::move(onView);
    open_.push_back(lane);
    // When no lane is ahead, the new lane comes into view here at once.
    Advance();
    return lane;
}

void TFileFunnel::Close(const std::shared_ptr<TLane>& lane, std::function<void()> last) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    lane->closed_ = true;
    lane->last_ = std::move(last);
    Advance();
}

void TFileFunnel::Note(std::function<void()> step) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // With no lane open, Open brings the new lane into view and Close runs step at once, on this
    // thread.
    Close(Open(), std::move(step));
}

void TFileFunnel::Advance() {
    while (!open_.empty()) {
        // Copied so the lane outlives its removal from open_ while its last step runs.
        const std::shared_ptr<TLane> front = open_.front();
        if (!front->inView_) ComeIntoView(*front);
        if (!front->closed_) return;
        front->SayKept();
        open_.erase(open_.begin());
        front->inView_ = false;
        if (front->last_) {
            // last is moved out and run after the lane has left open_, so a Close or Note made
            // from inside it already sees the next lane at the front.
            const std::function<void()> last = std::move(front->last_);
            last();
        }
    }
}

void TFileFunnel::ComeIntoView(TLane& lane) {
    lane.inView_ = true;
    // onView runs first, so what it says comes before anything the lane kept.
    if (lane.onView_) lane.onView_();
    lane.SayKept();
}

TFileFunnel::TLane::TLane(TFileFunnel& funnel) : funnel_(funnel) {}

void TFileFunnel::TLane::SayKept() {
    for (const std::unique_ptr<TKept>& kept : kept_) {
        switch (kept->kind) {
            case TKept::TKind::kFileStarted:
                funnel_.out_.FileStarted(kept->path, kept->size);
                break;
            case TKept::TKind::kBytes:
                if (funnel_.onBytes_) {
                    funnel_.onBytes_(kept->pass, kept->passes, kept->done, kept->bytesSize);
                }
                break;
            case TKept::TKind::kEntry:
                funnel_.out_.EntryDone(kept->entry);
                break;
        }
    }
    kept_.clear();
}

void TFileFunnel::TLane::FileStarted(const std::string& path, uint64_t size) {
    const std::lock_guard<std::recursive_mutex> hold(funnel_.lock_);
    if (inView_) return funnel_.out_.FileStarted(path, size);
    auto kept = std::make_unique<TKept>();
    kept->kind = TKept::TKind::kFileStarted;
    kept->path = path;
    kept->size = size;
    kept_.push_back(std::move(kept));
}

void TFileFunnel::TLane::WipeProgress(int32_t position, bool& cancel) {
    const std::lock_guard<std::recursive_mutex> hold(funnel_.lock_);
    if (inView_) return funnel_.out_.WipeProgress(position, cancel);
    // Out of view, progress is dropped rather than kept; the engine is only told to cancel once a
    // stop is requested.
    if (funnel_.stopRequested_ && funnel_.stopRequested_()) cancel = true;
}

void TFileFunnel::TLane::PassProgress(int32_t passesDone, int32_t passesTotal, bool& cancel) {
    const std::lock_guard<std::recursive_mutex> hold(funnel_.lock_);
    if (inView_) return funnel_.out_.PassProgress(passesDone, passesTotal, cancel);
    if (funnel_.stopRequested_ && funnel_.stopRequested_()) cancel = true;
}

void TFileFunnel::TLane::EntryDone(const TEntry& entry) {
    const std::lock_guard<std::recursive_mutex> hold(funnel_.lock_);
    if (inView_) return funnel_.out_.EntryDone(entry);
    auto kept = std::make_unique<TKept>();
    kept->kind = TKept::TKind::kEntry;
    kept->entry = entry;
    kept_.push_back(std::move(kept));
}

TBytesProgressEvent TFileFunnel::TLane::BytesEvent() {
    return [this](int32_t pass, int32_t passes, int64_t done, int64_t size) {
        Bytes(pass, passes, done, size);
    };
}

// Out of view only the latest figure of a file matters: a later one
// replaces it, so a lane keeps a handful of calls, not one per chunk.
void TFileFunnel::TLane::Bytes(int32_t pass, int32_t passes, int64_t done, int64_t size) {
    const std::lock_guard<std::recursive_mutex> hold(funnel_.lock_);
    if (inView_) {
        if (funnel_.onBytes_) funnel_.onBytes_(pass, passes, done, size);
        return;
    }
    // For example, an out-of-view FileStarted followed by bytes at 100, 200 and 300 keeps two
    // calls: the start and one kBytes holding 300. Bytes that arrive after a kept entry start a
    // new kBytes.
    if (kept_.empty() || kept_.back()->kind != TKept::TKind::kBytes) {
        auto kept = std::make_unique<TKept>();
        kept->kind = TKept::TKind::kBytes;
        kept_.push_back(std::move(kept));
    }
    TKept& kept = *kept_.back();
    kept.pass = pass;
    kept.passes = passes;
    kept.done = done;
    kept.bytesSize = size;
}

}  // namespace erasure
