// The run on its worker thread: progress in the box, Cancel, closing during
// a run, the result of rows that stay, the lock on the window, dropped files.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "shred/report_text.h"
#include "ui/progress_box.h"
#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// One mebibyte, so that the test files and the progress box's byte totals come out in whole MiB.
constexpr int kMiB = 1024 * 1024;

// Fixture for runs driven through the window; adds a way to read which grid rows are selected
// after a run.
class RunInWindow : public WindowTest {
  protected:
    // Collects the row numbers of the grid's selected rows and sorts them ascending, so the tests
    // can compare against a fixed vector whatever order the selection model reports them in.
    std::vector<int> SelectedRowNumbers() {
        std::vector<int> rows;
        for (const QModelIndex& index : window->gvConvert->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Two 1 MiB files under Military; the run is cancelled while the first file is being written, and
// the second must never be dispatched.
TEST_F(RunInWindow, ProgressReachesTheBoxAndCancelStopsBeforeTheNextRow) {
    TfrmWipe& w = Open();
    const QString first = MakeFile("first", QByteArray(kMiB, 'a'));
    const QString second = MakeFile("second", QByteArray(kMiB, 'b'));
    AddFiles({first, second});
    // The body given to DuringRun runs while the run is going; ranDuringRun, checked after the
    // trigger, proves that it did run.
    HoldFirstFile();
    DuringRun([&] {
        TProgressBox* box = w.ProgressBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(w.IsErasing());
        EXPECT_EQ(box->PathText(), first);
        EXPECT_EQ(box->ItemText(), QStringLiteral("Item 1 of 2"));
        // Military writes both files seven times: 14 MiB. Two passes and
        // 42 % of the third of the first file are 2.42 MiB of them.
        EXPECT_TRUE(QTest::qWaitFor([box] { return box->Position() == 17; }, 2000))
            << box->Position();
        // The wait above is for 2.42 of 14 MiB, which is about 17.3 % and is shown as 17. At that
        // point the first file is in its third of seven passes, hence "Pass 3 of 7".
        EXPECT_EQ(box->PassText(), QStringLiteral("Pass 3 of 7"));
        // 2.42 MiB is shown to one decimal as 2.4. Only the start is compared because the text
        // after "written" is not fixed.
        EXPECT_TRUE(box->BytesText().startsWith(QStringLiteral("2.4 MiB of 14.0 MiB written")))
            << box->BytesText().toStdString();
        // Only the prefix is checked, since the seconds depend on how fast the machine writes.
        EXPECT_TRUE(box->ElapsedText().startsWith(QStringLiteral("Time elapsed: 0:00:")));
        // Locked while the run goes on: no command, no list change, no method change.
        dialogs.fileAnswers.push_back(QStringList{PathOf("third")});
        // A file answer for "third" is queued above. If adding were not locked, "third" would be
        // appended, and the path check below would catch it.
        w.ActaddURL->trigger();
        // Clearing the list would empty the rows, so the unchanged path list shows this was
        // refused too.
        w.actDelall->trigger();
        // A second Erase Now must not ask again: the confirmation count stays at the one from the
        // real start.
        w.ActConvert->trigger();
        // The selector's user signal is emitted directly. The Military flag staying set shows that
        // the method did not change.
        emit w.completeaction->activated(0);
        EXPECT_EQ(Paths(), (QStringList{first, second}));
        EXPECT_TRUE(w.MethodFlags().rdMilitary);
        EXPECT_EQ(dialogs.confirmations.size(), 1);
        // After the click, Cancel is expected to be disabled at once, before the run has actually
        // stopped.
        box->CancelButton()->click();
        EXPECT_FALSE(box->CancelButton()->isEnabled());
    });

    // When trigger returns the run is over: the checks below expect IsErasing to be false and the
    // box to be hidden.
    w.ActConvert->trigger();

    EXPECT_TRUE(ranDuringRun);
    EXPECT_FALSE(w.IsErasing());
    EXPECT_FALSE(w.ProgressBox()->isVisible());
    // Only the first file reached the dispatch. The run stopped before the second, so the second
    // still exists.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(dialogs.informations.isEmpty());
    ASSERT_EQ(dialogs.results.size(), 1u);
    // The summary reads 0 erased of 2 rows.
    EXPECT_EQ(dialogs.results[0].summary, kErasingCancelledMessage.arg(0).arg(2));
    const QStringList lines = dialogs.results[0].details.split('\n');
    // Three lines: the not-erased heading, the first file with the reason it stopped, and the
    // second file with the stopped reason.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], kNotErasedHeading);
    EXPECT_TRUE(lines[1].startsWith(first + ": ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], second + ": " + shred::kNotErasedStopped);
    // Both rows stay in the list and stay selected, ready for another run.
    EXPECT_EQ(SelectedRowNumbers(), (std::vector<int>{0, 1}));
    // Military had renamed the first file when it stopped: its row names the
    // leftover now, so the next run finishes it.
    const QString leftover = w.EraseList().Row(0).Path;
    EXPECT_NE(leftover, first);
    // The renamed leftover's name is expected to be 128 characters long.
    EXPECT_EQ(QFileInfo(leftover).fileName().size(), 128);
    EXPECT_TRUE(QFileInfo::exists(leftover));
    EXPECT_TRUE(lines[1].contains(leftover)) << lines[1].toStdString();
    EXPECT_EQ(Paths(), (QStringList{leftover, second}));
    // Recorded calls and results are cleared, so the second run is counted on its own.
    calls.clear();
    dialogs.results.clear();
    w.ActConvert->trigger();
    // The second run finishes the leftover, which is dispatched first by its native bytes, and
    // then erases the second file.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, QFile::encodeName(leftover).toStdString());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(second));
}

// One close-during-run case. name labels the test, and stop is the answer given to the stop
// question.
struct CloseCase {
    const char* name;
    // True answers Yes to the stop question.
    bool stop;
};

// Makes gtest print the case's name in failure messages instead of raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseDuringRun : public RunInWindow, public ::testing::WithParamInterface<CloseCase> {};

// The window is shown, so that closing it has a visible effect to check.
TEST_P(CloseDuringRun, AsksAndClosesOnlyOnceTheRunStopped) {
    const CloseCase& c = GetParam();
    TfrmWipe& w = Open();
    w.show();
    const QString first = MakeFile("first");
    const QString second = MakeFile("second");
    AddFiles({first, second});
    // The answer is set before the run starts, because the question comes up inside the DuringRun
    // body.
    dialogs.stopAnswer = c.stop;
    HoldFirstFile();
    DuringRun([&] {
        // Closing during a run asks whether to stop. The window is expected to stay visible even
        // with Yes, because it closes only once the run has ended.
        w.close();
        EXPECT_EQ(dialogs.stopQuestions, QStringList{kStopErasingQuestion});
        EXPECT_TRUE(w.isVisible());
    });

    w.ActConvert->trigger();

    EXPECT_TRUE(ranDuringRun);
    // With Yes the window is closed after the run. With No it stays open.
    EXPECT_EQ(w.isVisible(), !c.stop);
    // Yes stops the run before the second file, giving 1 call. No lets both files go, giving 2
    // calls.
    EXPECT_EQ(calls.size(), c.stop ? 1u : 2u);
    // The second file survives only when the run was stopped.
    EXPECT_EQ(QFileInfo::exists(second), c.stop);
    if (c.stop) {
        ASSERT_EQ(dialogs.results.size(), 1u);
        EXPECT_EQ(dialogs.results[0].summary, kErasingCancelledMessage.arg(0).arg(2));
    } else {
        EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
        EXPECT_TRUE(dialogs.informations.isEmpty());
    }
}

// The name generator turns each case into the test suffix Yes or No.
INSTANTIATE_TEST_SUITE_P(Window, CloseDuringRun,
                         ::testing::Values(CloseCase{"Yes", true}, CloseCase{"No", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reason the dispatch gives for a FIFO, as rivuva-shred words it.
std::string FifoReason(const QString& path) {
    // Makes a FIFO and hands it straight to shred::WipeFile with default flags. The text
    // DescribeNotErased returns is what the tests compare against, rather than a fixed string. The
    // FIFO's own path is not part of that text; callers prepend it.
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TWipeReport report;
    shred::WipeFile(TMethodFlags{}, QFile::encodeName(path).toStdString(), nullptr, nullptr, {},
                    report);
    // A FIFO is expected never to count as erased.
    EXPECT_FALSE(report.erased);
    return shred::DescribeNotErased(report);
}

// Mixes rows that go and rows that stay: a plain file, a file with a second hard link, a FIFO, a
// folder holding one file and one FIFO, a missing name and a later file.
TEST_F(RunInWindow, RowsThatStayAreListedWithTheirReasonsAndSelected) {
    TfrmWipe& w = Open();
    const QString good = MakeFile("good");
    const QString linked = MakeFile("linked");
    // Gives "linked" a second name. The run leaves it, and only the "path: " prefix of its line is
    // checked.
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(),
                     QFile::encodeName(PathOf("other-name")).constData()),
              0);
    // The reason is taken from a separate twin FIFO, so that the listed FIFOs stay untouched until
    // the run.
    const std::string fifoReason = FifoReason(PathOf("twin-fifo"));
    const QString fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = MakeFolder("folder");
    MakeFile("folder/gone");
    const QString innerFifo = PathOf("folder/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(innerFifo).constData(), 0600), 0);
    const QString later = MakeFile("later");
    // Row order is good, linked, fifo, folder, missing, later. This order is what the report lines
    // and the selected row numbers follow.
    AddFiles({good, linked, fifo});
    AddFolder(folder);
    AddFiles({PathOf("typed-but-missing"), later});

    w.ActConvert->trigger();

    // A name that leads nowhere is not erased: it has its own heading.
    EXPECT_TRUE(dialogs.informations.isEmpty());
    ASSERT_EQ(dialogs.results.size(), 1u);
    // Two rows are erased (good and later) out of six.
    EXPECT_EQ(dialogs.results[0].summary, kErasedSomeMessage.arg(2).arg(6));
    const QStringList lines = dialogs.results[0].details.split('\n');
    // The eight lines are: heading, linked, fifo, folder, the indented inner FIFO, a blank, the
    // not-found heading and the missing name.
    ASSERT_EQ(lines.size(), 8) << dialogs.results[0].details.toStdString();
    EXPECT_EQ(lines.mid(5),
              (QStringList{QString(), kNotFoundHeading, PathOf("typed-but-missing")}));
    EXPECT_EQ(lines[0], kNotErasedHeading);
    EXPECT_TRUE(lines[1].startsWith(linked + ": ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], fifo + ": " + QString::fromStdString(fifoReason));
    EXPECT_EQ(lines[3],
              folder + ": 1 entry in it could not be erased; the folder is left in place");
    // An entry inside a folder is listed under its folder row, indented by four spaces.
    EXPECT_EQ(lines[4], "    " + innerFifo + ": " + QString::fromStdString(fifoReason));
    // Rows 1 to 4 stay selected. Rows 0 and 5 were erased and are not selected.
    EXPECT_EQ(SelectedRowNumbers(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(QFileInfo::exists(good));
    EXPECT_FALSE(QFileInfo::exists(later));
    EXPECT_FALSE(QFileInfo::exists(PathOf("folder/gone")));

    // Delete Unselected leaves just the rows that stayed.
    w.actDelunselected->trigger();
    // Only the selected rows remain, still in their list order.
    EXPECT_EQ(Paths(), (QStringList{linked, fifo, folder, PathOf("typed-but-missing")}));
}

// With several files in flight (the engine's dispatch, four at once), the
// result box and the rows left selected follow the list, whichever file
// finished first.
TEST_F(RunInWindow, SeveralFilesInFlightKeepTheListsOrder) {
    // The window is built by hand instead of with Open(), so that jobs can be set to 4.
    TWipeFormSetup setup;
    setup.settingsPath = SettingsPath();
    setup.jobs = 4;
    window = std::make_unique<TfrmWipe>(dialogs, setup);
    TfrmWipe& w = *window;
    const std::string fifoReason = FifoReason(PathOf("twin-fifo"));
    QStringList paths;
    QStringList expected{kNotErasedHeading};
    // Builds file00 to file19. Every k with k % 5 == 3 (3, 8, 13, 18) is a FIFO, which leaves 16
    // real files.
    for (int k = 0; k < 20; ++k) {
        // The number is zero-padded to two digits, so the names sort in creation order.
        const QString name = QStringLiteral("file%1").arg(k, 2, 10, QLatin1Char('0'));
        if (k % 5 == 3) {
            paths << PathOf(name);
            ASSERT_EQ(::mkfifo(QFile::encodeName(paths.back()).constData(), 0600), 0);
            expected << paths.back() + ": " + QString::fromStdString(fifoReason);
        } else {
            // Each file is 64 KiB plus k bytes. The sizes differ, so the parallel writes need not
            // finish in list order.
            paths << MakeFile(name, QByteArray(64 * 1024 + k, 'x'));
        }
    }
    AddFiles(paths);

    w.ActConvert->trigger();

    ASSERT_EQ(dialogs.results.size(), 1u);
    EXPECT_EQ(dialogs.results[0].summary, kErasedSomeMessage.arg(16).arg(20));
    // The expected text was built in list order, so this comparison shows the report ignores
    // finish order.
    EXPECT_EQ(dialogs.results[0].details.split('\n'), expected);
    EXPECT_EQ(SelectedRowNumbers(), (std::vector<int>{3, 8, 13, 18}));
    // Only the four FIFOs remain.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(QFileInfo::exists(paths[k]), k % 5 == 3);
}

// Rows no run may take are refused with rivuva-shred's words, untouched.
TEST_F(RunInWindow, RootAndDotRowsAreRefused) {
    TfrmWipe& w = Open();
    MakeFolder("folder");
    const QString kept = MakeFile("folder/kept");
    // "folder/." is added as a folder, while "/" and "folder/.." are added as files. No row
    // reaches the dispatch, which is why calls stays empty.
    AddFolder(PathOf("folder/."));
    AddFiles({QStringLiteral("/"), PathOf("folder/..")});

    w.ActConvert->trigger();

    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(QFileInfo::exists(kept));
    ASSERT_EQ(dialogs.results.size(), 1u);
    // RefusedOperand gives the refusal text for an operand. "a/." yields the text used for both
    // the "." and ".." rows below.
    const QString root = QString::fromStdString(*shred::RefusedOperand("/"));
    const QString dot = QString::fromStdString(*shred::RefusedOperand("a/."));
    EXPECT_EQ(dialogs.results[0].details,
              QStringList({kNotErasedHeading, PathOf("folder/.") + ": " + dot, "/: " + root,
                           PathOf("folder/..") + ": " + dot})
                  .join('\n'));
    // All three refused rows stay selected.
    EXPECT_EQ(SelectedRowNumbers(), (std::vector<int>{0, 1, 2}));
}

// Returns a new QMimeData that holds the paths as local-file URLs. The caller owns it; DropOn
// wraps it in a unique_ptr.
QMimeData* DraggedPaths(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Sends a drag over the window and drops it there; true when the window
// took the drag.
bool DropOn(QWidget& target, const QStringList& paths) {
    std::unique_ptr<QMimeData> data(DraggedPaths(paths));
    const QPoint at(100, 150);
    // Enter and drop are sent with the same data, at a fixed point inside the window.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return enter.isAccepted();
}

TEST_F(RunInWindow, DroppedFilesAndFoldersAreAddedUnlessARunGoesOn) {
    TfrmWipe& w = Open();
    const QString listed = MakeFile("listed");
    const QString file = MakeFile("file");
    const QString folder = MakeFolder("folder");
    AddFiles({listed});

    // The drop holds duplicates of "file" and of the already listed path, plus "File", which
    // differs only in case. Only the new distinct names are added.
    EXPECT_TRUE(DropOn(w, {file, folder, listed, file, PathOf("File")}));
    EXPECT_EQ(Paths(), (QStringList{listed, file, folder, PathOf("File")}));
    ASSERT_EQ(w.EraseList().RowCount(), 4);
    // The type comes from what each path is on disk. The missing "File" is listed as a file.
    EXPECT_EQ(w.EraseList().Row(1).Type, kFileType);
    EXPECT_EQ(w.EraseList().Row(2).Type, kFolderType);
    EXPECT_EQ(w.EraseList().Row(3).Type, kFileType);

    const QString late = MakeFile("late");
    HoldFirstFile();
    DuringRun([&] {
        // A drop during a run is refused at the enter event, and no row is added.
        EXPECT_FALSE(DropOn(w, {late}));
        EXPECT_EQ(w.EraseList().RowCount(), 4);
    });
    w.ActConvert->trigger();
    EXPECT_TRUE(ranDuringRun);
    EXPECT_FALSE(w.EraseList().Contains(late));
}

// A file manager drops a name that is not valid UTF-8 as percent-encoded
// bytes. The row keeps those very bytes (shown with the odd byte as \xE9):
// the run erases that file, never the one whose name has the replacement
// mark in its place.
TEST_F(RunInWindow, ADroppedNameThatIsNotUtf8KeepsItsBytes) {
    TfrmWipe& w = Open();
    // The sandbox path as native bytes, so the file names can be built byte by byte.
    const std::string folder = QFile::encodeName(sandbox.path()).toStdString();
    const std::string real = folder + "/caf\xE9";
    const std::string decoy = folder + "/caf\xEF\xBF\xBD";
    // The two files get different contents, so that reading the decoy later proves it was left
    // alone.
    for (const std::string& name : {real, decoy}) {
        FILE* file = std::fopen(name.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(name == real ? "the real file" : "the decoy", file);
        std::fclose(file);
    }
    QMimeData data;
    // A raw uri-list carrying the percent-escaped byte is set, rather than going through a QString
    // path.
    data.setData(QStringLiteral("text/uri-list"),
                 QUrl::fromLocalFile(sandbox.path()).toEncoded() + "/caf%E9\r\n");
    const QPoint at(100, 150);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);

    ASSERT_EQ(w.EraseList().RowCount(), 1);
    // Item.path holds the exact native bytes of the real file. Path is the display form, with the
    // odd byte written as literal backslash text.
    EXPECT_EQ(w.EraseList().Row(0).Item.path, real);
    EXPECT_EQ(w.EraseList().Row(0).Path, sandbox.path() + QStringLiteral("/caf\\xE9"));
    EXPECT_EQ(w.EraseList().Row(0).Type, kFileType);
    // The file was seen on disk when it was listed.
    EXPECT_TRUE(w.EraseList().Row(0).Item.seen.has_value());

    w.ActConvert->trigger();

    EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
    // A nonzero result from access means the real file is gone.
    EXPECT_NE(::access(real.c_str(), F_OK), 0);
    FILE* kept = std::fopen(decoy.c_str(), "r");
    ASSERT_NE(kept, nullptr);
    // The buffer is zeroed and at most 31 bytes are read, so the text stays null-terminated for
    // EXPECT_STREQ.
    char text[32] = {};
    EXPECT_GT(std::fread(text, 1, sizeof text - 1, kept), 0u);
    std::fclose(kept);
    EXPECT_STREQ(text, "the decoy");
}

TEST_F(RunInWindow, APlainClickOnATypeCellEditsItAndCtrlClickOnlySelects) {
    TfrmWipe& w = Open();
    AddFiles({PathOf("a"), PathOf("b")});
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTableView* grid = w.gvConvert;
    // The Type editor counts as open when any combo box in the grid's viewport is visible.
    auto editing = [grid] {
        for (auto* editor : grid->viewport()->findChildren<QComboBox*>()) {
            if (editor->isVisible()) return true;
        }
        return false;
    };
    const QPoint typeOfFirst = grid->visualRect(w.EraseList().index(0, kTypeColumn)).center();
    const QPoint typeOfSecond = grid->visualRect(w.EraseList().index(1, kTypeColumn)).center();

    // A plain click on a Type cell opens the editor, and Escape on the focused editor closes it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, typeOfFirst);
    EXPECT_TRUE(editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editing());

    // A Ctrl-click on the second Type cell adds row 1 to the selection made by the first click,
    // without opening an editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, typeOfSecond);
    EXPECT_FALSE(editing());
    EXPECT_EQ(SelectedRowNumbers(), (std::vector<int>{0, 1}));
}

// The dialog is expected to accept a typed name of a file that does not exist and return its full
// path.
TEST(OpenFilesDialog, TakesATypedNameOfAMissingFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TOpenFilesDialog dialog(nullptr);
    dialog.setDirectory(folder.path());
    // Looks up the file dialog's name field by object name. The ASSERT stops the test if no such
    // field exists.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("not-there.txt"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedFiles(), QStringList{folder.filePath("not-there.txt")});
}

}  // namespace
}  // namespace ui::testing
