// With several files in flight, what the erase tells its caller still comes
// as from one file at a time, in list order, one call at a time: the front
// ends (the window's progress, rivuva-shred's line and meter) stay
// single-threaded in what they see.
//
// Each file in flight has a lane. The oldest unfinished lane is in view: its
// calls go straight through. The others keep what they would have said (the
// start of their file, the latest bytes, their finished entries) and say it
// when they come into view; their progress callbacks are answered here,
// with the cancel flag set once a stop is requested. Every call into the
// front end holds one lock, so no two ever overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "erase/erase_row.h"
#include "erase/outcome.h"
#include "shred/wipe_types.h"

namespace erasure {

class TFileFunnel {
  public:
    class TLane;

    // out hears everything; onBytes is the front end's byte progress (may
    // be empty); stopRequested answers the callbacks of lanes out of view.
    TFileFunnel(TEraseHandler& out, TBytesProgressEvent onBytes,
                std::function<bool()> stopRequested);
    ~TFileFunnel();
    TFileFunnel(const TFileFunnel&) = delete;
    TFileFunnel& operator=(const TFileFunnel&) = delete;

    // A new lane behind every open one, in list order. onView runs (under
    // the lock) when it comes into view, before anything it says.
    std::shared_ptr<TLane> Open(std::function<void()> onView = nullptr);
    // The lane is over. Once it is in view, what it kept is said, then
    // last, and the next lane comes into view; a lane closed before the
    // lanes ahead of it waits for them. Whatever is said runs under the
    // lock, on the thread that closes the lane that lets it be said.
    void Close(const std::shared_ptr<TLane>& lane, std::function<void()> last = nullptr);
    // Something to say in its place among the lanes: once every lane
    // opened before it is over (at once when none is open).
    void Note(std::function<void()> step);

    // The lane as the erase sees it: a handler, and the bytes callback to
    // put in the file's options.
    class TLane : public TEraseHandler {
      public:
        void FileStarted(const std::string& path, uint64_t size) override;
        void WipeProgress(int32_t position, bool& cancel) override;
        void PassProgress(int32_t passesDone, int32_t passesTotal, bool& cancel) override;
        void EntryDone(const TEntry& entry) override;
        TBytesProgressEvent BytesEvent();

      private:
        friend class TFileFunnel;
        struct TKept;
        explicit TLane(TFileFunnel& funnel);
        void Bytes(int32_t pass, int32_t passes, int64_t done, int64_t size);
        void SayKept();

        TFileFunnel& funnel_;
        bool inView_ = false;
        bool closed_ = false;
        std::function<void()> onView_;
        std::function<void()> last_;
        std::vector<std::unique_ptr<TKept>> kept_;
    };

  private:
    void ComeIntoView(TLane& lane);
    // Says what the lanes at the front have to say, up to the first one
    // still open.
    void Advance();

    TEraseHandler& out_;
    TBytesProgressEvent onBytes_;
    std::function<bool()> stopRequested_;
    std::recursive_mutex lock_;
    std::vector<std::shared_ptr<TLane>> open_;  // oldest first
};

}  // namespace erasure
