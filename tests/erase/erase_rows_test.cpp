// A run of many rows with several files in flight: what the front ends hear
// is in list order and one call at a time, whatever finishes first; a
// failure stays in its place; a stop reaches every file in flight.
#include "erase/erase_rows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/seams.h"
#include "row_cases.h"
#include "shred/dispatch.h"
#include "shred/report_text.h"
#include "test_files.h"

namespace erasure::testing {
namespace {

using namespace std::chrono_literals;

// Hears a run and writes down what it hears, failing on any two calls that
// overlap.
class TRecorder : public TRowsHandler {
  public:
    void RowStarted(size_t index, const TRow&) override { Note("row " + std::to_string(index)); }
    void FileStarted(const std::string& path, uint64_t) override { Note("file " + Name(path)); }
    void EntryDone(const TEntry& entry) override { Note("done " + Name(entry.path)); }
    void RowDone(size_t index, TOutcome outcome) override {
        Note("outcome " + std::to_string(index));
        outcomes.push_back(std::move(outcome));
    }
    void WipeProgress(int32_t, bool&) override { Enter(), Leave(); }
    void PassProgress(int32_t, int32_t, bool&) override { Enter(), Leave(); }

    // What a run of files named in order says, row by row.
    static std::vector<std::string> InOrder(const std::vector<std::string>& names) {
        std::vector<std::string> events;
        for (size_t k = 0; k < names.size(); ++k) {
            events.push_back("row " + std::to_string(k));
            events.push_back("file " + names[k]);
            events.push_back("done " + names[k]);
            events.push_back("outcome " + std::to_string(k));
        }
        return events;
    }

    std::vector<std::string> events;
    std::vector<TOutcome> outcomes;
    std::atomic<int> overlaps = 0;

  private:
    static std::string Name(const std::string& path) {
        return path.substr(path.find_last_of('/') + 1);
    }
    void Enter() {
        if (inside_.exchange(true)) ++overlaps;
    }
    void Leave() { inside_ = false; }
    void Note(const std::string& event) {
        Enter();
        events.push_back(event);
        std::this_thread::sleep_for(50us);  // room for another call to overlap
        Leave();
    }
    std::atomic<bool> inside_ = false;
};

std::vector<std::string> MakeFiles(const fs::path& folder, int count, size_t size) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "file%02d", k);
        testsupport::WriteFile(folder / name, std::string(size, char('a' + k % 26)));
        names.push_back(name);
    }
    return names;
}

std::vector<TRow> RowsOf(const fs::path& folder, const std::vector<std::string>& names) {
    std::vector<TRow> rows;
    for (const std::string& name : names) rows.push_back(ListRow((folder / name).string()));
    return rows;
}

int NumberOf(const std::string& path) {
    return std::stoi(path.substr(path.size() - 2));
}

// The earlier a file in the list, the longer its dispatch waits: with
// several in flight, later files finish first. Every report still comes in
// list order, one call at a time; with one in flight, all on the caller's
// thread.
TEST(EraseRows, ReportInListOrderWhateverFinishesFirst) {
    for (const uint32_t jobs : {1u, 4u}) {
        SCOPED_TRACE(jobs);
        const TCaseFolder work("rows-order-" + std::to_string(jobs));
        const std::vector<std::string> names = MakeFiles(work.Path(), 12, 3000);
        std::mutex lock;
        std::vector<int> finished;
        std::set<std::thread::id> threads;
        TEraseOptions options;
        options.method = wmStandard;
        options.jobs = jobs;
        options.dispatch = [&](const TMethodFlags& flags, const platform::EntryAt& file,
                               const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                               const TWipeOptions& wipe, TWipeReport& report) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - NumberOf(file.path))));
            const bool erased = shred::WipeFile(flags, file, onWipe, onPass, wipe, report);
            const std::lock_guard<std::mutex> hold(lock);
            finished.push_back(NumberOf(file.path));
            threads.insert(std::this_thread::get_id());
            return erased;
        };
        TRecorder recorder;
        EraseRows(RowsOf(work.Path(), names), options, recorder);

        EXPECT_EQ(recorder.events, TRecorder::InOrder(names));
        EXPECT_EQ(recorder.overlaps.load(), 0);
        ASSERT_EQ(recorder.outcomes.size(), names.size());
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(recorder.outcomes[k].path, (work.Path() / names[k]).string());
            EXPECT_EQ(recorder.outcomes[k].verdict, TVerdict::kErased);
            EXPECT_FALSE(fs::exists(work.Path() / names[k]));
        }
        if (jobs == 1) {
            EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end()));
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        } else {
            // The proof that the order above was not the order of the work.
            EXPECT_FALSE(std::is_sorted(finished.begin(), finished.end()));
        }
    }
}

// One file among fifty cannot be erased: the others are, and its reason
// comes in its own place.
TEST(EraseRows, AFailureAmongManyIsReportedInItsPlace) {
    const TCaseFolder work("rows-failure");
    const std::vector<std::string> names = MakeFiles(work.Path(), 50, 2000);
    const fs::path stuck = work.Path() / names[17];
    ASSERT_EQ(::chmod(stuck.c_str(), 0444), 0);
    TEraseOptions options;
    options.method = wmStandard;
    options.jobs = 6;
    TRecorder recorder;
    EraseRows(RowsOf(work.Path(), names), options, recorder);

    EXPECT_EQ(recorder.events, TRecorder::InOrder(names));
    ASSERT_EQ(recorder.outcomes.size(), 50u);
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const TOutcome& outcome = recorder.outcomes[k];
        EXPECT_EQ(outcome.path, (work.Path() / names[k]).string());
        if (k == 17) {
            EXPECT_EQ(outcome.verdict, TVerdict::kNotErased);
            EXPECT_NE(outcome.reason.find("read-only"), std::string::npos) << outcome.reason;
            EXPECT_EQ(testsupport::ReadFile(stuck), std::string(2000, 'r'));
        } else {
            EXPECT_EQ(outcome.verdict, TVerdict::kErased) << outcome.reason;
            EXPECT_FALSE(fs::exists(work.Path() / names[k]));
        }
    }
}

// Holds every file's first write until `inFlight` files are being written
// at once, then asks for a stop: what the files in flight do with a stop
// that comes while all of them are writing. Files are known by their bare
// names, as the walk opens them.
class TStopWhenWriting {
  public:
    explicit TStopWhenWriting(size_t inFlight) : inFlight_(inFlight) {
        platform::seams::SetWriteHook([this](const std::string& path, int64_t, size_t) {
            std::unique_lock<std::mutex> hold(lock_);
            if (writing.insert(fs::path(path).filename().string()).second) {
                arrived_.notify_all();
                arrived_.wait_for(hold, 20s, [this] { return writing.size() >= inFlight_; });
                stop_ = true;
            }
            return 0u;
        });
    }
    ~TStopWhenWriting() { platform::seams::ResetAll(); }
    TStopWhenWriting(const TStopWhenWriting&) = delete;
    TStopWhenWriting& operator=(const TStopWhenWriting&) = delete;

    TEraseOptions Options() {
        TEraseOptions options;
        options.method = wmStandard;
        options.jobs = static_cast<uint32_t>(inFlight_);
        options.wipe.stopRequested = [this] { return stop_.load(); };
        return options;
    }

    std::set<std::string> writing;  // read once the run is over

  private:
    const size_t inFlight_;
    std::atomic<bool> stop_ = false;
    std::mutex lock_;
    std::condition_variable arrived_;
};

// Four files are being written at once when the stop comes: each stops at
// its next chunk, partly overwritten, and every file after them is reported
// stopped, untouched, in list order.
TEST(EraseRows, AStopReachesEveryFileInFlight) {
    constexpr int kInFlight = 4;
    const TCaseFolder work("rows-stop");
    const std::vector<std::string> names = MakeFiles(work.Path(), 12, 256 * 1024);
    std::set<std::string> writing;
    TRecorder recorder;
    {
        TStopWhenWriting stopper(kInFlight);
        EraseRows(RowsOf(work.Path(), names), stopper.Options(), recorder);
        writing = stopper.writing;
    }

    EXPECT_EQ(writing.size(), size_t{kInFlight});
    ASSERT_EQ(recorder.outcomes.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const TOutcome& outcome = recorder.outcomes[k];
        const fs::path file = work.Path() / names[k];
        EXPECT_EQ(outcome.path, file.string());
        EXPECT_EQ(outcome.verdict, TVerdict::kStopped) << outcome.reason;
        ASSERT_TRUE(fs::exists(file));
        const std::string content = testsupport::ReadFile(file);
        EXPECT_EQ(content.size(), 256u * 1024);
        const std::string original(content.size(), char('a' + k % 26));
        if (k < kInFlight) {
            EXPECT_NE(outcome.reason, shred::kNotErasedStopped);
            EXPECT_NE(content, original);  // its first chunk was written
        } else {
            EXPECT_EQ(outcome.reason, shred::kNotErasedStopped);
            EXPECT_EQ(content, original);
        }
    }
}

// Hears a folder row's entries, by path inside the row's folder.
class TEntries : public TEraseHandler {
  public:
    explicit TEntries(std::string root) : root_(std::move(root)) {}
    void EntryDone(const TEntry& entry) override {
        if (inside_.exchange(true)) ++overlaps;
        seen.push_back(entry.path.substr(std::min(root_.size(), entry.path.size())) + " " +
                       VerdictText(entry.verdict));
        inside_ = false;
    }
    std::vector<std::string> seen;
    std::atomic<int> overlaps = 0;

  private:
    std::string root_;
    std::atomic<bool> inside_ = false;
};

// The same tree twice, made in the same order, so that both list alike.
void MakeTree(const fs::path& root) {
    fs::create_directories(root / "sub/deeper");
    for (int k = 0; k < 30; ++k) {
        testsupport::WriteFile(root / ("top" + std::to_string(k)), std::string(3000 + k, 't'));
        testsupport::WriteFile(root / "sub" / ("mid" + std::to_string(k)), std::string(2000, 'm'));
        if (k < 5) testsupport::WriteFile(root / "sub/deeper" / ("low" + std::to_string(k)), "l");
    }
    ASSERT_EQ(::chmod((root / "sub/mid7").c_str(), 0444), 0);
}

// Inside a folder, files in flight finish in any order (the earlier a file
// in the listing, the longer it takes here), yet the folder's reports come
// in listing order, exactly as one file at a time gives them: the files,
// the one that stays in its place, the emptied folders after their files.
TEST(EraseFolder, FilesInFlightReportInListingOrder) {
    std::vector<std::vector<std::string>> heard;
    for (const uint32_t jobs : {1u, 4u}) {
        SCOPED_TRACE(jobs);
        const TCaseFolder work("folder-order-" + std::to_string(jobs));
        const fs::path root = work.Path() / "tree";
        MakeTree(root);
        std::atomic<int> started = 0;
        std::mutex lock;
        std::vector<int> finished;
        TEraseOptions options;
        options.method = wmStandard;
        options.jobs = jobs;
        options.dispatch = [&](const TMethodFlags& flags, const platform::EntryAt& file,
                               const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                               const TWipeOptions& wipe, TWipeReport& report) {
            const int number = started++;
            std::this_thread::sleep_for(std::chrono::microseconds(300 * (4 - number % 4)));
            const bool erased = shred::WipeFile(flags, file, onWipe, onPass, wipe, report);
            const std::lock_guard<std::mutex> hold(lock);
            finished.push_back(number);
            return erased;
        };
        TEntries entries(root.string());
        const TOutcome outcome = EraseRow(ListRow(root.string()), options, entries);
        EXPECT_EQ(outcome.verdict, TVerdict::kNotErased);
        EXPECT_EQ(entries.overlaps.load(), 0);
        EXPECT_EQ(outcome.files, 64u);
        ASSERT_EQ(outcome.left.size(), 1u);
        EXPECT_EQ(outcome.left[0].path, (root / "sub/mid7").string());
        EXPECT_EQ(testsupport::ReadFile(root / "sub/mid7"), std::string(2000, 'm'));
        EXPECT_FALSE(fs::exists(root / "sub/deeper"));
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
        if (jobs > 1) {
            EXPECT_FALSE(std::is_sorted(finished.begin(), finished.end()));
        }
        heard.push_back(entries.seen);
    }
    EXPECT_EQ(heard[0].size(), 64u + 1 + 1);  // the files, the one left, deeper removed
    EXPECT_EQ(heard[1], heard[0]);
}

// A stop while four files of a folder are being written: each of them
// stops at its next chunk and is reported, in listing order; the walk then
// ends and the rest of the folder stays untouched.
TEST(EraseFolder, AStopReachesEveryFileInFlight) {
    constexpr size_t kInFlight = 4;
    const TCaseFolder work("folder-stop");
    const fs::path root = work.Path() / "tree";
    fs::create_directories(root);
    for (int k = 0; k < 20; ++k) {
        testsupport::WriteFile(root / ("file" + std::to_string(k)), std::string(256 * 1024, 'o'));
    }
    std::vector<std::string> listing;
    for (const auto& entry : fs::directory_iterator(root)) listing.push_back(entry.path());
    std::set<std::string> writing;
    TEntries entries(root.string() + "/");
    TOutcome outcome;
    {
        TStopWhenWriting stopper(kInFlight);
        outcome = EraseRow(ListRow(root.string()), stopper.Options(), entries);
        writing = stopper.writing;
    }

    EXPECT_EQ(outcome.verdict, TVerdict::kStopped);
    ASSERT_EQ(writing.size(), kInFlight);
    ASSERT_EQ(entries.seen.size(), kInFlight);
    for (size_t k = 0; k < listing.size(); ++k) {
        SCOPED_TRACE(listing[k]);
        const std::string content = testsupport::ReadFile(listing[k]);
        ASSERT_EQ(content.size(), 256u * 1024);
        if (k < kInFlight) {
            EXPECT_EQ(entries.seen[k], fs::path(listing[k]).filename().string() + " stopped");
            EXPECT_EQ(writing.count(fs::path(listing[k]).filename().string()), 1u);
            EXPECT_NE(content, std::string(content.size(), 'o'));
        } else {
            EXPECT_EQ(content, std::string(content.size(), 'o'));
        }
    }
}

}  // namespace
}  // namespace erasure::testing
