// Paths that reach the window from outside its dialogs: the command line,
// a second start of the program, dropped files.
#include <QTimer>

#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

// While a run goes on the list cannot change: paths that arrive meanwhile
// wait this long and try again.
constexpr int kRetryMs = 500;

}  // namespace

void TfrmWipe::ListPathsFromOutside(const std::vector<std::string>& paths) {
    waitingPaths_.insert(waitingPaths_.end(), paths.begin(), paths.end());
    ListWaitingPaths();
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    }
}

void TfrmWipe::ListWaitingPaths() {
    if (waitingPaths_.empty()) return;
    // Nor while Erase Now asks: the run must erase what the question named.
    if (Busy() || confirming_) {
        QTimer::singleShot(kRetryMs, this, &TfrmWipe::ListWaitingPaths);
        return;
    }
    // Kind and identity from the disk, as for dropped files; a name that
    // leads nowhere becomes a file row, which the run reports not found.
    const std::vector<std::string> paths = std::move(waitingPaths_);
    waitingPaths_.clear();
    list_.AddNativePaths(paths, erasure::TRowKind::kFile);
}

}  // namespace ui
