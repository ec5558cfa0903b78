// A main window with faked dialogs, a recording dispatch and a private
// folder for files, settings and folders to erase.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "shred/dispatch.h"
#include "ui/wipe_form.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace ui::testing {

// Holds a run's worker inside the dispatch until the test lets it go. Every
// wait gives up after a while, so a broken run fails the test instead of
// hanging it.
class TGate {
  public:
    // Worker: says it is here and waits to be let go.
    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kPatience, [this] { return released_; });
    }
    // Test: waits for the worker to arrive.
    bool WaitArrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return arrived_; });
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    static constexpr std::chrono::seconds kPatience{20};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool released_ = false;
};

struct TDispatchCall {
    TWipingMethod method;
    std::string path;
    bool verify = false;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }

    // Creates the window; settings go to options.dat in the sandbox.
    TfrmWipe& Open() {
        TWipeFormSetup setup;
        setup.settingsPath = SettingsPath();
        // Runs on the run's worker thread; calls is read once the run is over.
        setup.dispatch = [this](const TMethodFlags& flags, const platform::EntryAt& file,
                                const TWipeProgressEvent& onWipe, const TPassProgressEvent& onPass,
                                const TWipeOptions& options, TWipeReport& report) {
            calls.push_back({SelectedMethod(flags), file.path, options.verify});
            if (duringDispatch) duringDispatch(onWipe);
            if (duringFile) duringFile(file.path, onWipe, options);
            return shred::WipeFile(flags, file, onWipe, onPass, options, report);
        };
        setup.freeSpaceWipe = freeSpaceWipe;
        window = std::make_unique<TfrmWipe>(dialogs, setup);
        return *window;
    }

    // The first dispatch reports 42 % (and in bytes, 42 % of its third
    // pass of seven) and then waits at the gate.
    void HoldFirstFile() {
        duringFile = [this](const std::string& path, const TWipeProgressEvent& onWipe,
                            const TWipeOptions& options) {
            if (calls.size() != 1) return;
            bool cancel = false;
            onWipe(42, cancel);
            if (options.onBytes) {
                const int64_t size = QFileInfo(QFile::decodeName(path.c_str())).size();
                options.onBytes(3, 7, size * 42 / 100, size);
            }
            gate.Arrive();
        };
    }

    // Runs check on this thread while the worker waits at the gate, after
    // what the worker sent before it got there has arrived; then lets the
    // worker go on.
    // A timer of 1 ms, not 0: a zero timer is a posted event, and the events
    // the worker posts after the pass over posted events began would wait
    // until that pass is over.
    void DuringRun(std::function<void()> check) {
        QTimer::singleShot(1, [this, check = std::move(check)] {
            struct TLetGo {
                TGate& gate;
                ~TLetGo() { gate.Release(); }
            } letGo{gate};
            ASSERT_TRUE(gate.WaitArrived());
            QCoreApplication::processEvents();
            ranDuringRun = true;
            check();
        });
    }

    static TWipingMethod SelectedMethod(const TMethodFlags& flags) {
        if (flags.rdStandard) return wmStandard;
        if (flags.rdMilitary) return wmMilitary;
        return wmNSA;
    }

    QString SettingsPath() const { return sandbox.filePath("options.dat"); }
    QString PathOf(const QString& name) const { return sandbox.filePath(name); }

    QString MakeFile(const QString& name, const QByteArray& content = "secret content") {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    QString MakeFolder(const QString& name) {
        EXPECT_TRUE(QDir(sandbox.path()).mkpath(name));
        return PathOf(name);
    }

    void AddFiles(const QStringList& paths) {
        dialogs.fileAnswers.push_back(paths);
        window->ActaddURL->trigger();
    }
    void AddFolder(const QString& path) {
        dialogs.folderAnswers.push_back(path);
        window->actAddFiles->trigger();
    }
    void SelectRows(const std::vector<int>& rows) {
        QItemSelectionModel* selection = window->gvConvert->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            selection->select(window->EraseList().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The selected rows as the stock selection model sees them, top down.
    QStringList SelectedPaths() {
        QModelIndexList rows = window->gvConvert->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        QStringList paths;
        for (const QModelIndex& index : rows) paths << window->EraseList().Row(index.row()).Path;
        return paths;
    }
    // The first lines of every result box, in order.
    QStringList Summaries() const {
        QStringList summaries;
        for (const auto& result : dialogs.results) summaries << result.summary;
        return summaries;
    }
    QStringList Paths() {
        QStringList paths;
        for (int row = 0; row < window->EraseList().RowCount(); ++row) {
            paths << window->EraseList().Row(row).Path;
        }
        return paths;
    }

    QTemporaryDir sandbox;
    TFakeDialogs dialogs;
    std::vector<TDispatchCall> calls;
    // Runs inside every dispatch call, on the run's worker thread, before
    // the file is shredded.
    std::function<void(const TWipeProgressEvent& onWipe)> duringDispatch;
    // The same, with the file's path and options.
    std::function<void(const std::string& path, const TWipeProgressEvent& onWipe,
                       const TWipeOptions& options)>
        duringFile;
    // The free-space wipe the window calls; empty: the engine's.
    TFreeSpaceWipe freeSpaceWipe;
    TGate gate;
    bool ranDuringRun = false;
    std::unique_ptr<TfrmWipe> window;
};

}  // namespace ui::testing
