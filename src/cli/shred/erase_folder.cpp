#include "cli/shred/erase_folder.h"

#include <exception>

#include "platform/directory.h"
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

// What the walk met inside the folder, to explain a folder left in place.
struct TWalkRecord {
    size_t notErased = 0;   // entries the dispatch reported as not erased
    std::string stoppedAt;  // the error that ended the walk, with the entry's full path

    std::string Reason() const {
        if (!stoppedAt.empty()) return "stopped at " + stoppedAt + "; the rest is left in place";
        if (notErased == 1) return "1 entry in it could not be erased; the folder is left in place";
        if (notErased > 1) {
            return std::to_string(notErased) +
                   " entries in it could not be erased; the folder is left in place";
        }
        return "the folder could not be erased and is left in place";
    }
};

}  // namespace

TPathOutcome EraseFolderPath(const std::string& path, const TMethodFlags& flags,
                             TProgressLine& progress) {
    TWalkRecord record;
    const TWipeProgressEvent onWipe = progress.WipeCallback();
    const TPassProgressEvent onPass = progress.PassCallback();
    const walk::WipeFileFn wipeFile = [&](const std::string& name) {
        TProgressScope scope(progress, path);
        try {
            const bool erased = shred::WipeFile(flags, name, onWipe, onPass);
            if (!erased) ++record.notErased;
            return erased;
        } catch (const std::exception& error) {
            record.stoppedAt =
                walk::JoinPath(platform::GetCurrentDirectory(), name) + ": " + error.what();
            throw;
        }
    };
    // The walk removes an empty folder by its path from the parent, so it
    // needs the absolute form; without a readable current directory a
    // relative path would be taken from "/" and name another folder.
    if (path.front() != '/' && platform::GetCurrentDirectory().empty()) {
        return {false,
                "the current folder cannot be determined, so a relative path cannot be "
                "resolved; give the full path"};
    }
    if (walk::EraseFolderRow(platform::FullPath(path), wipeFile)) return {true, ""};
    return {false, record.Reason()};
}

}  // namespace cli
