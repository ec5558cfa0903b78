/*
 * Erases a folder named on rivuva-shred's command line and reports each entry the walk meets, then
 * the folder itself, to the run's handler. EraseFolderPath first answers without touching anything
 * when a stop was asked, the operand is refused, a relative path cannot be resolved or the walk
 * would refuse the folder. Otherwise it hands the full path to walk::EraseFolderRow with a
 * TFolderReporter, which the walk calls back through WipeFile, Left and Stopped. The reporter
 * builds an erase::TEntry for each call, counts what was erased, and keeps a tally that explains a
 * folder left in place.
 */
#include "cli/shred/erase_folder.h"

#include <chrono>
#include <exception>
#include <optional>

#include "erase/progress_meter.h"
#include "platform/directory.h"
#include "platform/entry.h"
#include "platform/fs.h"
#include "shred/dispatch.h"
#include "shred/report_text.h"
#include "walk/folder_report.h"
#include "walk/wipe_folder.h"

namespace cli {
namespace {

using Clock = std::chrono::system_clock;

// Hands what the walk meets inside one listed folder to the run's handler
// as entries, and counts what it leaves, to explain a folder left in place.
class TFolderReporter : public walk::TWalkHandler {
  public:
    // Holds a reference to the run's context, so the context must outlive the reporter; here the
    // reporter lives for one EraseFolderPath call.
    explicit TFolderReporter(TRunContext& context) : context_(context) {}

    // name is what is held and wiped, path is what the entry and the handler show; the answer is
    // shred::WipeFile's own result.
    bool WipeFile(const std::string& name, const std::string& path) override {
        erase::TEntry entry;
        entry.path = path;
        entry.started = Clock::now();
        uint32_t error = 0;
        {
            // The held entry goes out of scope before the wipe starts; only a regular file gets a
            // size and the run's method, so a link or other kind has no method and later counts
            // zero passes and no verify.
            const platform::HeldEntry held = platform::HeldEntry::Hold(name, error);
            if (held.IsHeld() && held.Kind() == platform::EntryKind::kRegular) {
                entry.size = static_cast<uint64_t>(held.Status().size);
                entry.method = context_.method;
            } else if (held.IsHeld() && held.Kind() == platform::EntryKind::kSymlink) {
                entry.kind = erase::TEntryKind::kLink;
            } else if (held.IsHeld()) {
                entry.kind = erase::TEntryKind::kOther;
            }
        }
        context_.handler.FileStarted(path, entry.size);
        TWipeReport report;
        bool result = false;
        try {
            result =
                shred::WipeFile(context_.flags, name, nullptr, nullptr, context_.options, report);
        } catch (const std::exception& error) {
            tally_.EndedAt(path, error.what(), report.leftAs);
            context_.progress.End();
            throw;
        }
        entry.ended = Clock::now();
        entry.leftAs = report.leftAs;
        // A report warning turns kErased into kErasedWithWarnings; verified is set only when
        // --verify was asked and the entry has a method, which only a regular file gets.
        if (report.erased) {
            if (!report.warning.empty()) entry.warnings.push_back(report.warning);
            entry.verdict = entry.warnings.empty() ? erase::TVerdict::kErased
                                                   : erase::TVerdict::kErasedWithWarnings;
            entry.passes = entry.method ? erase::PassesOf(*entry.method) : 0;
            entry.verified = context_.options.verify && entry.method.has_value();
            // Only erased files add to these counts, which become the outcome's files and bytes.
            ++files_;
            bytes_ += entry.size;
        } else {
            tally_.CountLeft();
            entry.verdict =
                report.stopped ? erase::TVerdict::kStopped : erase::TVerdict::kNotErased;
            entry.reason = shred::DescribeNotErased(report);
        }
        context_.handler.EntryDone(entry);
        // The entry is reported first, so the file a stop lands on is still in the output.
        if (report.stopped || context_.StopRequested()) throw walk::EWalkStopped();
        return result;
    }

    // An entry the walk leaves gets a not-erased entry of its own, with no time spent.
    void Left(const std::string& path, const std::string& reason) override {
        tally_.CountLeft();
        erase::TEntry entry;
        entry.path = path;
        entry.kind = erase::TEntryKind::kOther;
        entry.verdict = erase::TVerdict::kNotErased;
        entry.reason = reason;
        entry.started = entry.ended = Clock::now();
        context_.handler.EntryDone(entry);
    }

    void Stopped(const std::string& reason) override { tally_.Stopped(reason); }

    std::string Reason() const { return tally_.Reason(context_.StopRequested()); }
    uint64_t Files() const { return files_; }
    uint64_t Bytes() const { return bytes_; }

  private:
    TRunContext& context_;
    walk::TFolderTally tally_;
    uint64_t files_ = 0;
    uint64_t bytes_ = 0;
};

}  // namespace

// Holding fails for a path that leads nowhere, and then the answer is false.
bool IsFolderOperand(const std::string& path) {
    uint32_t error = 0;
    const platform::HeldEntry entry = platform::HeldEntry::Hold(path, error);
    return entry.IsHeld() && entry.Kind() == platform::EntryKind::kDirectory;
}

erase::TOutcome EraseFolderPath(const std::string& path, TRunContext& context) {
    erase::TOutcome outcome;
    outcome.path = path;
    outcome.started = Clock::now();
    // Returns a copy of outcome, so counts must be set on outcome before the call.
    const auto finish = [&outcome](erase::TVerdict verdict, const std::string& reason) {
        outcome.verdict = verdict;
        outcome.reason = reason;
        outcome.ended = Clock::now();
        return outcome;
    };
    if (context.StopRequested()) return finish(erase::TVerdict::kStopped, shred::kNotErasedStopped);
    if (const std::optional<std::string> refusal = shred::RefusedOperand(path)) {
        return finish(erase::TVerdict::kNotErased, *refusal);
    }
    // A relative path is reported as the full path the walk started from;
    // without a readable current directory that cannot be known.
    if (path.front() != '/' && platform::GetCurrentDirectory().empty()) {
        return finish(erase::TVerdict::kNotErased,
                      "the current folder cannot be determined, so a relative path cannot be "
                      "resolved; give the full path");
    }
    // A folder the walk would refuse outright gets the plain reason; the
    // walk holds it again itself and refuses it all the same.
    if (const std::optional<std::string> refusal = walk::RefusedFolder(path)) {
        return finish(erase::TVerdict::kNotErased, *refusal);
    }
    TFolderReporter reporter(context);
    // The walk gets the full path, so entries inside a relative operand are reported with full
    // paths.
    const bool gone = walk::EraseFolderRow(platform::FullPath(path), reporter);
    outcome.files = reporter.Files();
    outcome.bytes = reporter.Bytes();
    erase::TEntry folder;
    folder.path = path;
    folder.kind = erase::TEntryKind::kFolder;
    folder.started = outcome.started;
    folder.ended = Clock::now();
    // Only a folder that is gone counts in outcome.folders.
    if (gone) {
        ++outcome.folders;
        context.handler.EntryDone(folder);
        return finish(erase::TVerdict::kErased, "");
    }
    // A stop asked during the walk makes the folder stopped rather than not erased; the tally's
    // reason explains either.
    folder.verdict =
        context.StopRequested() ? erase::TVerdict::kStopped : erase::TVerdict::kNotErased;
    folder.reason = reporter.Reason();
    context.handler.EntryDone(folder);
    return finish(folder.verdict, folder.reason);
}

}  // namespace cli
