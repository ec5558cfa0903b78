// What the window adds to erasing beyond the method: reading every file back
// after its last pass, the warnings about where an overwrite may not have
// reached, and Wipe Free Space with its progress, Cancel, lock and result.
#include <linux/magic.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <atomic>

#include "platform/errors.h"
#include "platform/extents.h"
#include "platform/seams.h"
#include "shred/report_text.h"
#include "ui/progress_box.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The rate joins the bytes once a second has passed, which a slow machine
// may take.
QString BytesWithoutRate(const TProgressBox& box) {
    // Keeps only the text before the first " at ", so whatever rate follows it does not matter; a
    // text with no " at " comes back whole.
    return box.BytesText().section(QStringLiteral(" at "), 0, 0);
}

class Assurance : public WindowTest {
  protected:
    void TearDown() override { platform::seams::ResetAll(); }

    void ChooseMethod(const QString& text) {
        // findText gives -1 for a text the combo box lacks, and setCurrentIndex(-1) then leaves
        // nothing selected.
        const int index = window->completeaction->findText(text);
        window->completeaction->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to reach the window's handler.
        emit window->completeaction->activated(index);
    }

    // Every file seems to live on a file system with this statfs number.
    static void PretendFileSystem(uint64_t fileSystemMagic) {
        // The hook leaves the name argument untouched and returns true, so every lookup succeeds
        // with the given magic.
        platform::seams::SetFileSystemHook([fileSystemMagic](uint64_t& magic, std::string&) {
            magic = fileSystemMagic;
            return true;
        });
    }
};

// --- Verify after erasing --------------------------------------------------

TEST_F(Assurance, VerifyGoesWithEveryFileOfARunFileRowsAndFolderRows) {
    TfrmWipe& w = Open();
    for (const bool verify : {true, false}) {
        SCOPED_TRACE(verify ? "verify on" : "verify off");
        // trigger toggles the checkable action, so it is only triggered when the state differs
        // from the one this pass wants.
        if (w.actVerify->isChecked() != verify) w.actVerify->trigger();
        calls.clear();
        w.EraseList().Clear();
        MakeFolder("tree/deep");
        AddFiles({MakeFile("loose")});
        MakeFile("tree/top");
        MakeFile("tree/deep/inner");
        AddFolder(PathOf("tree"));

        w.ActConvert->trigger();

        // Three dispatched calls, one per file (loose, tree/top, tree/deep/inner); the folders
        // themselves are not dispatched.
        ASSERT_EQ(calls.size(), 3u);
        for (const TDispatchCall& call : calls) EXPECT_EQ(call.verify, verify) << call.path;
        EXPECT_FALSE(QFileInfo::exists(PathOf("tree")));
    }
    // One completion summary per pass of the loop, with Verify on and with it off.
    EXPECT_EQ(Summaries(), (QStringList{kErasingCompleteMessage, kErasingCompleteMessage}));
}

// The storage seems to hold other bytes than the last pass wrote: only a
// run that reads back notices, and then the files stay and are reported.
TEST_F(Assurance, AReadBackThatDiffersIsAFailureInTheResultBox) {
    platform::seams::SetReadBackHook(
        [](const std::string&, int64_t offset, uint8_t* data, size_t count) {
            // Flips the lowest bit of the first byte read back at offset 0, so every file with
            // content seems to hold other bytes; the count check keeps an empty read from being
            // touched.
            if (offset == 0 && count > 0) data[0] ^= 0x01;
        });
    TfrmWipe& w = Open();
    ChooseMethod(kStandardText);  // keeps the names, so the files stay where they were
    const auto listFiles = [this] {
        // The files get content so the read-back has a first byte to flip.
        AddFiles({MakeFile("loose", QByteArray(20000, 'x'))});
        MakeFolder("tree");
        MakeFile("tree/inner", QByteArray(5000, 'y'));
        AddFolder(PathOf("tree"));
    };
    listFiles();
    w.ActConvert->trigger();
    EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
    EXPECT_FALSE(QFileInfo::exists(PathOf("loose")));

    // The files made again are other files: they are listed afresh.
    w.actVerify->trigger();
    w.actDelall->trigger();
    listFiles();
    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.results.size(), 2u);
    EXPECT_EQ(dialogs.results[1].summary, kErasedSomeMessage.arg(0).arg(2));
    const QStringList lines = dialogs.results[1].details.split('\n');
    // Four lines: the heading, the loose file, the tree folder row, and its inner file indented
    // under it.
    ASSERT_EQ(lines.size(), 4) << dialogs.results[1].details.toStdString();
    EXPECT_EQ(lines[0], kNotErasedHeading);
    EXPECT_TRUE(lines[1].startsWith(PathOf("loose") + ": verify failed")) << lines[1].toStdString();
    // The folder stays because its one entry failed verification.
    EXPECT_EQ(lines[2],
              PathOf("tree") + ": 1 entry in it could not be erased; the folder is left in place");
    EXPECT_TRUE(lines[3].startsWith("    " + PathOf("tree/inner") + ": verify failed"))
        << lines[3].toStdString();
    EXPECT_TRUE(QFileInfo::exists(PathOf("loose")));
    EXPECT_TRUE(QFileInfo::exists(PathOf("tree/inner")));
}

// --- Placement warnings ----------------------------------------------------

struct WarningCase {
    const char* name;
    bool withFailure;  // a FIFO row that stays, so both sections show
};

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the WarningCase parameter to the Assurance fixture.
class PlacementWarnings : public Assurance, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(PlacementWarnings, AreListedUnderWarningsApartFromFailures) {
    const WarningCase& c = GetParam();
    // btrfs, and no extent maps to show the overwrite stayed in place.
    PretendFileSystem(BTRFS_SUPER_MAGIC);
    // Reports the extent map as unknown and empty, so nothing shows the overwrite stayed in place
    // on the pretended btrfs.
    platform::seams::SetExtentHook(
        [](const std::string&, bool& known, std::vector<platform::FileExtent>& extents) {
            known = false;
            extents.clear();
        });
    TfrmWipe& w = Open();
    AddFiles({MakeFile("loose")});
    MakeFolder("tree");
    MakeFile("tree/inner");
    AddFolder(PathOf("tree"));
    const QString fifo = PathOf("fifo");
    if (c.withFailure) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        AddFiles({fifo});
    }

    w.ActConvert->trigger();

    // The warnings go to the result box, not to an information box.
    EXPECT_TRUE(dialogs.informations.isEmpty());
    ASSERT_EQ(dialogs.results.size(), 1u);
    const QString warning = QStringLiteral(
        ": erased, but overwritten out of place on btrfs: old copies may remain until free space "
        "is wiped");
    const QStringList warnings{kWarningsHeading, PathOf("loose") + warning,
                               PathOf("tree/inner") + warning};
    const QStringList lines = dialogs.results[0].details.split('\n');
    if (c.withFailure) {
        EXPECT_EQ(dialogs.results[0].summary, kErasedSomeMessage.arg(2).arg(3));
        // The heading, the FIFO line, an empty separator, then the warnings heading and its two
        // warnings.
        ASSERT_EQ(lines.size(), 6) << dialogs.results[0].details.toStdString();
        EXPECT_EQ(lines[0], kNotErasedHeading);
        EXPECT_TRUE(lines[1].startsWith(fifo + ": ")) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QString());
        // The warnings section is the same with or without a failure above it.
        EXPECT_EQ(lines.mid(3), warnings);
    } else {
        EXPECT_EQ(dialogs.results[0].summary, kErasedWithWarningsMessage);
        EXPECT_EQ(lines, warnings);
    }
    // Warnings do not keep files: both erased rows are gone.
    EXPECT_FALSE(QFileInfo::exists(PathOf("loose")));
    EXPECT_FALSE(QFileInfo::exists(PathOf("tree")));
}

INSTANTIATE_TEST_SUITE_P(Window, PlacementWarnings,
                         ::testing::Values(WarningCase{"WarningsOnly", false},
                                           WarningCase{"WithAFailure", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Wipe Free Space -------------------------------------------------------

class FreeSpace : public Assurance {
  protected:
    // A wipe that reports 3 MiB of 12 MiB written, waits at the gate and
    // then ends as a stop request, if one came, would end it.
    void HoldTheWipe() {
        // The fake replaces the engine's wipe; it reports progress once, waits at the gate, and
        // only then looks for a stop request, so a Cancel or close made while it waits turns into
        // a stopped report.
        freeSpaceWipe = [this](const std::string& folder, const shred::TFreeSpaceOptions& options,
                               shred::TFreeSpaceReport& report) {
            wiped.push_back(folder);
            shred::TFreeSpaceProgress progress;
            progress.written = 3 * kMiB;
            progress.target = 12 * kMiB;
            progress.bytesPerSecond = kMiB;
            progress.secondsLeft = 90;
            bool cancel = false;
            // The fake passes a cancel flag but ignores what the window sets in it; only
            // stopRequested decides the ending.
            options.onProgress(progress, cancel);
            gate.Arrive();
            report.fileSystem = "ext4";
            report.written = 3 * kMiB;
            if (options.stopRequested()) {
                report.stopped = true;
                report.cause = "stopped; everything written was released";
                // A stopped wipe returns false with the bytes written and a cause, which the
                // window shows in an information box.
                return false;
            }
            report.completed = true;
            report.files = 1;
            return true;
        };
    }

    void WipeFreeSpaceOf(const QString& folder) {
        // Queues the answer the folder question takes; an answer still queued afterwards shows the
        // question was never asked.
        dialogs.folderAnswers.push_back(folder);
        window->actWipeFreeSpace->trigger();
    }

    std::vector<std::string> wiped;  // folders the fake was called with
};

TEST_F(FreeSpace, TheBoxShowsTheProgressAndCancelStopsTheWipe) {
    HoldTheWipe();
    TfrmWipe& w = Open();
    const QString listed = MakeFile("listed");
    AddFiles({listed});
    const QString folder = MakeFolder("target");
    // Runs while the fake waits at the gate, with the wipe still going.
    DuringRun([&] {
        TProgressBox* box = w.ProgressBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(w.IsWipingFreeSpace());
        EXPECT_FALSE(w.IsErasing());
        EXPECT_EQ(box->PathText(), folder);
        EXPECT_EQ(box->ItemText(), kFillingFreeSpaceNote);
        // 3 MiB of 12 MiB written gives a position of 25.
        EXPECT_EQ(box->Position(), 25);
        EXPECT_EQ(BytesWithoutRate(*box), QStringLiteral("3.0 MiB of 12.0 MiB"));
        // The fake's 90 seconds left show as 0:01:30.
        EXPECT_EQ(box->TimeLeftText(), QStringLiteral("Time left: 0:01:30"));
        // Locked: no erase run, no second wipe, no change of method or Verify.
        w.ActConvert->trigger();
        dialogs.folderAnswers.push_back(PathOf("other"));
        w.actWipeFreeSpace->trigger();
        // The second Wipe Free Space asked no folder question, since its queued answer is still
        // there.
        EXPECT_EQ(dialogs.folderAnswers.size(), 1u);
        w.actVerify->trigger();
        EXPECT_FALSE(w.actVerify->isChecked());
        emit w.completeaction->activated(0);
        EXPECT_TRUE(w.MethodFlags().rdMilitary);
        w.actDelall->trigger();
        EXPECT_EQ(Paths(), QStringList{listed});
        // The only confirmation is the one this wipe asked; Delete All asked none and kept the
        // list.
        EXPECT_EQ(dialogs.confirmations.size(), 1);
        box->CancelButton()->click();
        // After a click Cancel is disabled, so a stop is requested only once.
        EXPECT_FALSE(box->CancelButton()->isEnabled());
    });

    WipeFreeSpaceOf(folder);

    EXPECT_TRUE(ranDuringRun);
    EXPECT_EQ(dialogs.confirmations, QStringList{kWipeFreeSpaceQuestion.arg(folder)});
    // The fake receives the folder as its encoded local bytes.
    EXPECT_EQ(wiped, std::vector<std::string>{QFile::encodeName(folder).toStdString()});
    EXPECT_FALSE(w.IsWipingFreeSpace());
    EXPECT_FALSE(w.ProgressBox()->isVisible());
    // The stop shows as information with its cause and the 3.0 MiB the fake reported.
    EXPECT_EQ(dialogs.informations,
              QStringList{folder + ": free space not wiped: stopped; everything written was "
                                   "released (3.0 MiB had been written)"});
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.results.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(QFileInfo::exists(listed));
    // The Verify trigger made during the wipe did not take.
    EXPECT_FALSE(w.VerifyAfterErasing());
}

// The engine itself, on a disk that takes 3 MiB and a few small files and
// then is full.
TEST_F(FreeSpace, TheResultSaysWhatWasWrittenAndWhatCouldNotBeReached) {
    PretendFileSystem(EXT4_SUPER_MAGIC);
    std::atomic<uint64_t> taken{0};
    platform::seams::SetWriteHook([&taken](const std::string&, int64_t, size_t count) {
        // Writes succeed until 3 MiB and three 4096-byte blocks are taken; any write that would
        // pass that limit gets disk full, which ends the fill.
        if (taken + count > 3 * kMiB + 3 * 4096) return platform::kErrorDiskFull;
        taken += count;
        // The write is pretended, so nothing reaches the disk and the real free space stays as it
        // was.
        return platform::seams::kPretendWritten;
    });
    TfrmWipe& w = Open();
    const QString folder = MakeFolder("target");

    WipeFreeSpaceOf(folder);

    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    ASSERT_EQ(dialogs.informations.size(), 1);
    const QStringList lines = dialogs.informations[0].split('\n');
    // The wiped message, an empty line, the bytes written, then the free space that could not be
    // reached.
    ASSERT_EQ(lines.size(), 4) << dialogs.informations[0].toStdString();
    EXPECT_EQ(lines[0], kFreeSpaceWipedMessage);
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(
        folder + ": free space wiped on ext4: " + QString::fromStdString(shred::SizeText(taken)) +
        " written in "))
        << lines[2].toStdString();
    // The pretended writes took nothing, so the real free space stays.
    EXPECT_TRUE(lines[3].startsWith(folder + ": ")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" of free space could not be reached")) << lines[3].toStdString();
    // The wipe leaves no file behind in the folder.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(w.ProgressBox()->isVisible());
    EXPECT_FALSE(w.IsWipingFreeSpace());
}

TEST_F(FreeSpace, MemoryAndPseudoFileSystemsAreRefusedInAnErrorBox) {
    struct {
        uint64_t magic;
        const char* reason;
    } const cases[] = {
        {TMPFS_MAGIC, "on tmpfs, which is held in memory: it has no free disk space to wipe"},
        {PROC_SUPER_MAGIC,
         "on proc, a kernel interface, not storage: it has no free space to wipe"},
    };
    TfrmWipe& w = Open();
    const QString folder = MakeFolder("target");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        PretendFileSystem(c.magic);
        // Cleared so each case sees only its own error box.
        dialogs.errors.clear();
        WipeFreeSpaceOf(folder);
        // The refusal comes before any write, so 0 bytes had been written.
        EXPECT_EQ(dialogs.errors, QStringList{folder + ": free space not wiped: " + c.reason +
                                              " (0 bytes had been written)"});
        EXPECT_TRUE(dialogs.informations.isEmpty());
        EXPECT_FALSE(w.IsWipingFreeSpace());
    }
}

TEST_F(FreeSpace, NoFolderOrNoInTheQuestionWipesNothing) {
    HoldTheWipe();
    gate.Release();  // never reached; should it be, it does not hang
    TfrmWipe& w = Open();
    // No folder chosen: no confirmation is asked.
    dialogs.folderAnswers.push_back(std::nullopt);
    w.actWipeFreeSpace->trigger();
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
    // A folder chosen but the question answered no: asked once, nothing wiped.
    dialogs.confirmAnswer = false;
    WipeFreeSpaceOf(MakeFolder("target"));
    EXPECT_EQ(dialogs.confirmations.size(), 1);
    EXPECT_TRUE(wiped.empty());
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(FreeSpace, IsLockedWhileAnEraseRunGoesOn) {
    HoldTheWipe();
    TfrmWipe& w = Open();
    AddFiles({MakeFile("first")});
    const QString folder = MakeFolder("target");
    // The erase run is held on its first file, so the checks below run while it goes on.
    HoldFirstFile();
    DuringRun([&] {
        ASSERT_TRUE(w.IsErasing());
        WipeFreeSpaceOf(folder);
        // The folder answer stays queued: no folder question was asked during the erase.
        EXPECT_EQ(dialogs.folderAnswers.size(), 1u);
        EXPECT_FALSE(w.IsWipingFreeSpace());
        w.actVerify->trigger();
        EXPECT_FALSE(w.actVerify->isChecked());
    });

    w.ActConvert->trigger();

    EXPECT_TRUE(ranDuringRun);
    EXPECT_TRUE(wiped.empty());
    // Only the erase run's confirmation was asked.
    EXPECT_EQ(dialogs.confirmations, QStringList{kConfirmMessage});
    EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
    ASSERT_EQ(calls.size(), 1u);
    // The Verify trigger during the run was ignored, so the one file went without verification.
    EXPECT_FALSE(calls[0].verify);
}

TEST_F(FreeSpace, ClosingAsksToStopAndClosesOnceTheWipeStopped) {
    HoldTheWipe();
    TfrmWipe& w = Open();
    w.show();
    const QString folder = MakeFolder("target");
    DuringRun([&] {
        w.close();
        // Closing during the wipe asks whether to stop and leaves the window open.
        EXPECT_EQ(dialogs.stopQuestions, QStringList{kStopWipingFreeSpaceQuestion});
        EXPECT_TRUE(w.isVisible());
    });

    WipeFreeSpaceOf(folder);

    EXPECT_TRUE(ranDuringRun);
    // The window closed once the wipe had ended.
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(dialogs.informations.size(), 1);
    // The fake reports stopped only on a stop request, so the close led to one.
    EXPECT_TRUE(dialogs.informations[0].contains("stopped"))
        << dialogs.informations[0].toStdString();
}

// Work measured in bytes: the position follows the bytes, work that turns
// out larger than its size grows the total, and the time left shows only
// once the work gave an estimate.
TEST(ProgressBox, ShowsBytesAndTimeLeftOfWorkMeasuredInBytes) {
    TProgressBox box(nullptr);
    box.Start();
    // Before any work is measured in bytes, there is no time-left text.
    EXPECT_EQ(box.TimeLeftText(), QString());
    box.SetFile(QStringLiteral("/somewhere"), 0);
    struct {
        uint64_t done;
        uint64_t size;
        int64_t secondsLeft;
        const char* bytes;
        int position;
        const char* left;
    } const steps[] = {
        {0, 12 * kMiB, -1, "0 bytes of 12.0 MiB", 0, "Time left: not known yet"},
        {3 * kMiB, 12 * kMiB, 90, "3.0 MiB of 12.0 MiB", 25, "Time left: 0:01:30"},
        {13 * kMiB, 12 * kMiB, 0, "13.0 MiB of 13.0 MiB", 100, "Time left: 0:00:00"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.bytes);
        box.SetBytes(static_cast<qint64>(step.done), static_cast<qint64>(step.size));
        box.SetTimeLeft(step.secondsLeft);
        EXPECT_EQ(BytesWithoutRate(box), QString::fromLatin1(step.bytes));
        EXPECT_EQ(box.Position(), step.position);
        EXPECT_EQ(box.TimeLeftText(), QString::fromLatin1(step.left));
    }
    box.Finish();
    box.Start();
    // A new start clears the time left that the previous work showed.
    EXPECT_EQ(box.TimeLeftText(), QString()) << "an erase run shows no time left";
}

}  // namespace
}  // namespace ui::testing
