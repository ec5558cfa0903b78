// The progress box over a whole erase run: bytes over all passes, never
// going back, the pass in hand, the rate and the time left.
#include "ui/run_progress.h"

#include <QProgressBar>
#include <QTest>

#include "ui/progress_box.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

constexpr int kMiB = 1024 * 1024;

// What the box shows after every step a run reports.
struct TSeen {
    std::vector<int> positions;
    QStringList passes;
};

TEST(RunProgress, AMilitaryFileFillsOneBarOverItsSevenPasses) {
    TProgressBox box(nullptr);
    box.Start();
    TRunProgress progress(box, 7);
    progress.AddFiles(2 * kMiB);  // two listed files of 1 MiB
    progress.BeginFile(QStringLiteral("/a"), kMiB, false);
    TSeen seen;
    for (int pass = 1; pass <= 7; ++pass) {
        for (int64_t done : {int64_t(0), int64_t(kMiB / 3), int64_t(kMiB)}) {
            progress.Wrote(pass, 7, done, kMiB);
            QCoreApplication::processEvents();
            box.ShowFigures(progress.Figures());  // as the next draw would
            seen.positions.push_back(box.Position());
            seen.passes << box.PassText();
        }
        EXPECT_EQ(seen.passes.back(), QStringLiteral("Pass %1 of 7").arg(pass));
    }
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), seen.positions.end()));
    EXPECT_EQ(seen.positions.back(), 50);  // the first of two files
    EXPECT_TRUE(box.BytesText().startsWith(QStringLiteral("7.0 MiB of 14.0 MiB written")))
        << box.BytesText().toStdString();

    // A file found inside a folder joins the total: the bar does not jump
    // back, it waits.
    progress.BeginFile(QStringLiteral("/d/inner"), 6 * kMiB, true);
    box.ShowFigures(progress.Figures());
    EXPECT_EQ(box.Position(), 50);
    EXPECT_TRUE(box.BytesText().startsWith(QStringLiteral("7.0 MiB of 56.0 MiB written")));
    box.Finish();
}

TEST(RunProgress, RateAndTimeLeftOnceKnown) {
    TProgressBox box(nullptr);
    box.Start();
    erasure::TProgressFigures figures;
    figures.done = 10 * kMiB;
    figures.total = 40 * kMiB;
    figures.percent = 25;
    figures.pass = 2;
    figures.passes = 3;
    box.ShowFigures(figures);
    EXPECT_EQ(box.TimeLeftText(), QStringLiteral("Time left: not known yet"));
    EXPECT_EQ(box.BytesText(), QStringLiteral("10.0 MiB of 40.0 MiB written"));
    figures.bytesPerSecond = 5 * kMiB;
    figures.secondsLeft = 6;
    box.ShowFigures(figures);
    EXPECT_EQ(box.BytesText(), QStringLiteral("10.0 MiB of 40.0 MiB written at 5.0 MiB/s"));
    EXPECT_EQ(box.TimeLeftText(), QStringLiteral("Time left: 0:00:06"));
    EXPECT_EQ(box.PassText(), QStringLiteral("Pass 2 of 3"));
    // A new run starts without a pass.
    box.Start();
    EXPECT_TRUE(box.PassText().isEmpty());
    box.Finish();
}

// The real engine over a Military file: every position the bar takes
// during the run, in order.
TEST_F(WindowTest, TheBarNeverGoesBackOverAMilitaryRun) {
    TfrmWipe& w = Open();
    const QString first = MakeFile("first", QByteArray(16 * kMiB, 'a'));
    const QString second = MakeFile("second", QByteArray(kMiB, 'b'));
    AddFiles({first, second});
    ASSERT_TRUE(w.MethodFlags().rdMilitary);
    std::vector<int> positions;
    QStringList passes;
    duringFile = [&](const std::string&, const TWipeProgressEvent&, const TWipeOptions&) {
        if (calls.size() != 1) return;
        // On the worker thread; the recording runs on the window's.
        auto* bar = w.ProgressBox()->findChild<QProgressBar*>(QStringLiteral("Position"));
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&, bar](int value) {
            positions.push_back(value);
            passes << w.ProgressBox()->PassText();
            (void)bar;
        });
    };
    w.ActConvert->trigger();
    EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    for (const QString& pass : passes) {
        EXPECT_TRUE(pass.isEmpty() || (pass.startsWith("Pass ") && pass.endsWith(" of 7")))
            << pass.toStdString();
    }
}

}  // namespace
}  // namespace ui::testing
