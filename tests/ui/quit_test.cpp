// Quitting while a run goes on, as a stop signal or anything else that ends
// every event loop does: the run stops at its next chunk, its worker thread
// has ended before the window goes on, and nothing more is shown.
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/signals.h"
#include "ui/application.h"
#include "ui/progress_box.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

constexpr int kMiB = 1024 * 1024;

// Worker threads that ran the test's dispatch or wipe and have ended: the
// destructor of a thread's own object runs as that thread ends.
std::atomic<int> endedWorkers = 0;

struct TThreadEnd {
    bool worked = false;
    ~TThreadEnd() {
        if (worked) ++endedWorkers;
    }
};

void MarkWorkerThread() {
    thread_local TThreadEnd end;
    end.worked = true;
}

// Waits, on the worker's thread, until the run was asked to stop; false
// when that never came.
bool WaitForStop(const std::function<bool()>& stopRequested) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stopRequested()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct QuitCase {
    const char* name;
    bool freeSpace;  // the free-space wipe, else an erase run
    bool bySignal;   // SIGTERM, else QCoreApplication::exit
};

void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitDuringRun : public WindowTest, public ::testing::WithParamInterface<QuitCase> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        endedWorkers = 0;
    }
    // The quit ended every event loop of this thread, and every loop begun
    // since returns at once; a loop of the application's own resets that,
    // so the tests after this one run as usual.
    void TearDown() override {
        platform::ResetStopSignal();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // The first file's dispatch waits at the gate and then until the run
    // was asked to stop, so the stop comes while the file is in hand.
    void HoldFirstFileUntilStopped() {
        duringFile = [this](const std::string&, const TWipeProgressEvent&,
                            const TWipeOptions& options) {
            MarkWorkerThread();
            if (calls.size() != 1) return;
            gate.Arrive();
            sawStop = WaitForStop(options.stopRequested);
        };
    }

    // A wipe that has written 3 MiB of 12, waits at the gate and then until
    // it was asked to stop, and ends as the engine ends a stopped wipe.
    void HoldTheWipeUntilStopped() {
        freeSpaceWipe = [this](const std::string&, const shred::TFreeSpaceOptions& options,
                               shred::TFreeSpaceReport& report) {
            MarkWorkerThread();
            shred::TFreeSpaceProgress progress;
            progress.written = 3 * kMiB;
            progress.target = 12 * kMiB;
            bool cancel = false;
            options.onProgress(progress, cancel);
            gate.Arrive();
            sawStop = WaitForStop(options.stopRequested);
            report.fileSystem = "ext4";
            report.written = 3 * kMiB;
            report.stopped = true;
            report.cause = "stopped; everything written was released";
            return false;
        };
    }

    std::atomic<bool> sawStop = false;
};

TEST_P(QuitDuringRun, StopsTheRunAndEndsItsWorkerBeforeTheWindowGoesOn) {
    const QuitCase& c = GetParam();
    QObject signalWatch;
    if (c.bySignal) QuitOnStopSignals(signalWatch);
    if (c.freeSpace) {
        HoldTheWipeUntilStopped();
    } else {
        HoldFirstFileUntilStopped();
    }
    TfrmWipe& w = Open();
    w.show();
    const QString first = MakeFile("first", QByteArray(kMiB, 'a'));
    const QString second = MakeFile("second", QByteArray(kMiB, 'b'));
    AddFiles({first, second});
    DuringRun([&] {
        EXPECT_TRUE(w.ProgressBox()->isVisible());
        if (c.bySignal) {
            std::raise(SIGTERM);
        } else {
            QCoreApplication::exit(0);
        }
    });

    if (c.freeSpace) {
        dialogs.folderAnswers.push_back(MakeFolder("target"));
        w.actWipeFreeSpace->trigger();
    } else {
        w.ActConvert->trigger();
    }

    EXPECT_TRUE(ranDuringRun);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(endedWorkers, 1);
    EXPECT_FALSE(w.IsErasing());
    EXPECT_FALSE(w.IsWipingFreeSpace());
    EXPECT_FALSE(w.ProgressBox()->isVisible());
    // Nothing is shown at a quit: no result box, no message, no question.
    EXPECT_TRUE(dialogs.results.empty());
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.stopQuestions.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(second));
    if (!c.freeSpace) {
        // The file in hand is left as a stopped method leaves it, and its
        // row names it; the record is kept for Last Report.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(QFileInfo::exists(w.EraseList().Row(0).Path));
        EXPECT_EQ(w.LastReport().Summary(), kErasingCancelledMessage.arg(0).arg(2));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, QuitDuringRun,
                         ::testing::Values(QuitCase{"EraseByExit", false, false},
                                           QuitCase{"EraseBySignal", false, true},
                                           QuitCase{"FreeSpaceByExit", true, false},
                                           QuitCase{"FreeSpaceBySignal", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui::testing
