#include "cli/shred/erase_folder.h"

#include <exception>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/folder.h"
#include "platform/fs.h"
#include "shred/dispatch.h"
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

// Ends a walk at the file in hand once a stop was requested.
class TStopRequested : public std::exception {
  public:
    const char* what() const noexcept override { return "stopped"; }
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
                stoppedAt_ = path + ": " + error.what();
                if (!report.leftAs.empty()) stoppedAt_ += " (left as " + report.leftAs + ")";
                throw;
            }
        }
        if (report.erased) {
            if (!report.warning.empty()) context_.lines.Warning(path, report.warning);
        } else {
            ++notErased_;
            context_.lines.Failure(path, TReportLines::Describe(report));
        }
        if (report.stopped || context_.StopRequested()) throw TStopRequested();
        return result;
    }

    void Left(const std::string& path, const std::string& reason) override {
        ++notErased_;
        context_.lines.Failure(path, reason);
    }

    void Stopped(const std::string& reason) override {
        if (stoppedAt_.empty()) stoppedAt_ = reason;
    }

    std::string Reason() const {
        if (context_.StopRequested()) return "stopped; the rest of the folder is left as it is";
        if (!stoppedAt_.empty()) return "stopped at " + stoppedAt_ + "; the rest is left in place";
        if (notErased_ == 1)
            return "1 entry in it could not be erased; the folder is left in place";
        if (notErased_ > 1) {
            return std::to_string(notErased_) +
                   " entries in it could not be erased; the folder is left in place";
        }
        return "the folder could not be erased and is left in place";
    }

  private:
    TRunContext& context_;
    const TWipeProgressEvent onWipe_;
    const TPassProgressEvent onPass_;
    size_t notErased_ = 0;
    std::string stoppedAt_;  // the error that ended the walk, with the entry's path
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
    uint32_t refused = 0;
    if (!platform::HeldFolder::Hold(path, refused).IsHeld()) {
        context.lines.Failure(path, platform::ErrorText(refused));
        return false;
    }
    TFolderReporter reporter(context);
    if (walk::EraseFolderRow(platform::FullPath(path), reporter)) return true;
    context.lines.Failure(path, reporter.Reason());
    return false;
}

}  // namespace cli
