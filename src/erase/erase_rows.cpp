#include "erase/erase_rows.h"

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include "erase/file_funnel.h"
#include "platform/storage_jobs.h"
#include "walk/ordered_jobs.h"

namespace erasure {

namespace {

TOutcome Failed(const std::string& path, std::exception_ptr error) {
    TOutcome outcome;
    outcome.path = path;
    outcome.verdict = TVerdict::kNotErased;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& raised) {
        outcome.reason = raised.what();
    } catch (...) {
        outcome.reason = "could not be erased: unexpected error";
    }
    return outcome;
}

}  // namespace

size_t FilesInFlight(const TEraseOptions& options, const std::string& path) {
    if (options.jobs > 0) return options.jobs;
    return platform::FilesInFlight(path);
}

struct TRowRun::TState {
    struct TPending {
        std::shared_ptr<TFileFunnel::TLane> lane;
        size_t index = 0;
        std::string path;
    };

    TState(const TEraseOptions& options, TRowsHandler& handler)
        : options(options),
          handler(handler),
          funnel(handler, options.wipe.onBytes, options.wipe.stopRequested),
          jobs(1, [this](TOutcome outcome, std::exception_ptr error) {
              Deliver(std::move(outcome), error);
          }) {}

    // The outcome of the oldest row in flight: what its lane kept, then
    // the outcome, then the next row comes into view.
    void Deliver(TOutcome outcome, std::exception_ptr error) {
        TPending done = std::move(pending.front());
        pending.pop_front();
        if (error) outcome = Failed(done.path, error);
        funnel.Close(done.lane, [this, index = done.index, outcome = std::move(outcome)]() mutable {
            handler.RowDone(index, std::move(outcome));
        });
    }

    // The width for a row: --jobs, or what its device takes (asked once
    // per device in a run).
    void Widen(const std::string& path) {
        if (options.jobs > 0) return jobs.SetWidth(options.jobs);
        const std::optional<uint64_t> device = platform::DeviceOf(path);
        if (!device) return;
        auto known = widths.find(*device);
        if (known == widths.end()) {
            known = widths.emplace(*device, platform::FilesInFlight(path)).first;
        }
        jobs.SetWidth(known->second);
    }

    void AddFile(TRow row, size_t index) {
        Widen(row.path);
        TPending entry;
        entry.index = index;
        entry.path = row.path;
        auto shown = std::make_shared<TRow>(row);
        entry.lane = funnel.Open([this, index, shown] { handler.RowStarted(index, *shown); });
        std::shared_ptr<TFileFunnel::TLane> lane = entry.lane;
        pending.push_back(std::move(entry));
        TEraseOptions fileOptions = options;
        fileOptions.wipe.onBytes = lane->BytesEvent();
        jobs.Add([row = std::move(row), fileOptions = std::move(fileOptions), lane] {
            return EraseRow(row, fileOptions, *lane);
        });
    }

    // Nothing else is in flight meanwhile; the walk has its own files in
    // flight.
    void AddFolder(const TRow& row, size_t index) {
        jobs.Finish();
        handler.RowStarted(index, row);
        TOutcome outcome;
        try {
            outcome = EraseRow(row, options, handler);
        } catch (...) {
            outcome = Failed(row.path, std::current_exception());
        }
        handler.RowDone(index, std::move(outcome));
    }

    const TEraseOptions options;
    TRowsHandler& handler;
    TFileFunnel funnel;
    std::deque<TPending> pending;
    std::map<uint64_t, size_t> widths;
    size_t next = 0;
    // Last: its threads end before anything they use.
    walk::TOrderedJobs<TOutcome> jobs;
};

TRowRun::TRowRun(const TEraseOptions& options, TRowsHandler& handler)
    : state_(std::make_unique<TState>(options, handler)) {}

TRowRun::~TRowRun() = default;

void TRowRun::Add(TRow row) {
    const size_t index = state_->next++;
    // Command-line operands come without a kind: a look decides which way
    // they go. A row that turns out other than it looked is still erased
    // right, only not alongside others.
    const bool folder = row.kind == TRowKind::kFolder ||
                        (row.kind == TRowKind::kAny && ListRow(row.path).kind == TRowKind::kFolder);
    if (folder) return state_->AddFolder(row, index);
    state_->AddFile(std::move(row), index);
}

void TRowRun::AddInOrder(std::function<void()> step) {
    // In its place among the rows: after the rows before it and before
    // anything of the rows after it.
    state_->funnel.Note(std::move(step));
}

void TRowRun::Finish() {
    state_->jobs.Finish();
}

void EraseRows(const std::vector<TRow>& rows, const TEraseOptions& options, TRowsHandler& handler) {
    TRowRun run(options, handler);
    for (const TRow& row : rows) run.Add(row);
    run.Finish();
}

}  // namespace erasure
