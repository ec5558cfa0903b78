#include "cli/shred/erase_folder.h"

#include <exception>
#include <optional>

#include "platform/directory.h"
#include "platform/fs.h"
#include "shred/dispatch.h"
#include "shred/report_text.h"
#include "walk/folder_report.h"
#include "walk/wipe_folder.h"

namespace cli {
namespace {

// Ends the progress line on every way out of one file.
class TProgressScope {
  public:
    TProgressScope(TProgressLine& progress, const std::string& label) : progress_(progress) {
        progress_.Begin(label);
    }
    ~TProgressScope() { progress_.End(); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

  private:
    TProgressLine& progress_;
};

// Reports what the walk meets inside one listed folder and counts what it
// leaves, to explain a folder left in place.
class TFolderReporter : public walk::TWalkHandler {
  public:
    explicit TFolderReporter(TRunContext& context)
        : context_(context),
          onWipe_(context.progress.WipeCallback()),
          onPass_(context.progress.PassCallback()) {}

    bool WipeFile(const std::string& name, const std::string& path) override {
        TWipeReport report;
        bool result = false;
        {
            TProgressScope scope(context_.progress, path);
            try {
                result = shred::WipeFile(context_.flags, name, onWipe_, onPass_, context_.options,
                                         report);
            } catch (const std::exception& error) {
                tally_.EndedAt(path, error.what(), report.leftAs);
                throw;
            }
        }
        if (report.erased) {
            if (!report.warning.empty()) context_.lines.Warning(path, report.warning);
        } else {
            tally_.CountLeft();
            context_.lines.Failure(path, shred::DescribeNotErased(report));
        }
        if (report.stopped || context_.StopRequested()) throw walk::EWalkStopped();
        return result;
    }

    void Left(const std::string& path, const std::string& reason) override {
        tally_.CountLeft();
        context_.lines.Failure(path, reason);
    }

    void Stopped(const std::string& reason) override { tally_.Stopped(reason); }

    std::string Reason() const { return tally_.Reason(context_.StopRequested()); }

  private:
    TRunContext& context_;
    const TWipeProgressEvent onWipe_;
    const TPassProgressEvent onPass_;
    walk::TFolderTally tally_;
};

}  // namespace

bool EraseFolderPath(const std::string& path, TRunContext& context) {
    // A relative path is reported as the full path the walk started from;
    // without a readable current directory that cannot be known.
    if (path.front() != '/' && platform::GetCurrentDirectory().empty()) {
        context.lines.Failure(path,
                              "the current folder cannot be determined, so a relative path "
                              "cannot be resolved; give the full path");
        return false;
    }
    // A folder the walk would refuse outright gets the plain reason; the
    // walk holds it again itself and refuses it all the same.
    if (const std::optional<std::string> refusal = walk::RefusedFolder(path)) {
        context.lines.Failure(path, *refusal);
        return false;
    }
    TFolderReporter reporter(context);
    if (walk::EraseFolderRow(platform::FullPath(path), reporter)) return true;
    context.lines.Failure(path, reporter.Reason());
    return false;
}

}  // namespace cli
