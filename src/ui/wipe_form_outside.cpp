// Paths that reach the window from outside its dialogs: the command line,
// a second start of the program, dropped files.
#include <QTimer>

#include "platform/attributes.h"
#include "ui/texts.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

// While a run goes on the list cannot change: paths that arrive meanwhile
// wait this long and try again.
constexpr int kRetryMs = 500;

}  // namespace

// Folders become "Folder" rows and everything else (a name that names
// nothing too: the run says it was not found) "File" rows, in the order
// given, under the duplicate rule of Add Files and Add Folder.
void TfrmWipe::ListFromDisk(const QStringList& paths) {
    QStringList batch;
    bool batchOfFolders = false;
    for (const QString& path : paths) {
        const bool folder = platform::DirectoryExists(NativePath(path));
        if (folder != batchOfFolders && !batch.isEmpty()) {
            list_.AddPaths(batch, batchOfFolders ? kFolderType : kFileType);
            batch.clear();
        }
        batchOfFolders = folder;
        batch << path;
    }
    if (!batch.isEmpty()) list_.AddPaths(batch, batchOfFolders ? kFolderType : kFileType);
}

void TfrmWipe::ListPathsFromOutside(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) waitingPaths_ << ShownPath(path);
    ListWaitingPaths();
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
    }
}

void TfrmWipe::ListWaitingPaths() {
    if (waitingPaths_.isEmpty()) return;
    if (Busy()) {
        QTimer::singleShot(kRetryMs, this, &TfrmWipe::ListWaitingPaths);
        return;
    }
    const QStringList paths = std::move(waitingPaths_);
    waitingPaths_.clear();
    ListFromDisk(paths);
}

}  // namespace ui
