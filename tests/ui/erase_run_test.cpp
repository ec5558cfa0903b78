// The Erase Now run: confirmation, files and folders, order, second runs.
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include "ui/texts.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

using EraseRun = WindowTest;

// Checks on disk whether a path exists.
bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

// setCurrentIndex alone does not emit activated, which Qt raises only for user choices. It is
// emitted here so the window's handler runs.
void ChooseMethod(TfrmWipe& w, const QString& text) {
    const int index = w.completeaction->findText(text);
    ASSERT_GE(index, 0);
    w.completeaction->setCurrentIndex(index);
    emit w.completeaction->activated(index);
}

// A path as the native bytes that the recorded dispatch calls hold.
std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

TEST_F(EraseRun, NoInTheConfirmationErasesNothing) {
    TfrmWipe& w = Open();
    const QString file = MakeFile("keep.txt");
    AddFiles({file});
    // With No as the answer, nothing may be dispatched and the row stays.
    dialogs.confirmAnswer = false;
    w.ActConvert->trigger();
    EXPECT_EQ(dialogs.confirmations, QStringList{kConfirmMessage});
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(Paths(), QStringList{file});
}

// One method case: the selector text to pick, the method the dispatch should receive, and the
// progress bar's final value.
struct MethodCase {
    const char* name;
    QString selectorText;
    TWipingMethod method;
    int lastProgress;  // passes for Standard, percent otherwise
};

void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.name;
}

class EraseByMethod : public WindowTest, public ::testing::WithParamInterface<MethodCase> {};

// A loose file and a folder tree go. The folders are removed too, but the sandbox itself stays.
// Both rows remain listed after success.
TEST_P(EraseByMethod, FilesAndFoldersGoAndTheRowsStay) {
    const MethodCase& c = GetParam();
    TfrmWipe& w = Open();
    ChooseMethod(w, c.selectorText);
    const QString loose = MakeFile("loose.bin", QByteArray(20000, 'x'));
    const QString folder = MakeFolder("tree/deep/deeper");
    const QString inner = MakeFile("tree/deep/deeper/inner.txt");
    const QString top = MakeFile("tree/top.txt");
    AddFiles({loose});
    AddFolder(PathOf("tree"));

    w.ActConvert->trigger();

    EXPECT_EQ(Summaries(), QStringList{kErasingCompleteMessage});
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_FALSE(Exists(loose));
    EXPECT_FALSE(Exists(inner));
    EXPECT_FALSE(Exists(top));
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Exists(PathOf("tree")));
    EXPECT_TRUE(Exists(sandbox.path()));
    EXPECT_EQ(Paths(), (QStringList{loose, PathOf("tree")}));
    // There are three calls: the loose file first, then the two files in the tree. Folders
    // themselves are not dispatched.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, Native(loose));
    for (const TDispatchCall& call : calls) EXPECT_EQ(call.method, c.method);
    // The progress bar's final value must match the case's lastProgress.
    EXPECT_EQ(w.pgbDelete->value(), c.lastProgress);
}

// One instance for each method, named after the case.
INSTANTIATE_TEST_SUITE_P(Window, EraseByMethod,
                         ::testing::Values(MethodCase{"Standard", kStandardText, wmStandard, 3},
                                           MethodCase{"Military", kMilitaryText, wmMilitary, 100},
                                           MethodCase{"NSA", kNsaText, wmNSA, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EraseRun, MilitaryIsInForceAtStart) {
    TfrmWipe& w = Open();
    // Military is selected in the selector and in force in the flags with no choice made.
    EXPECT_EQ(w.completeaction->currentText(), kMilitaryText);
    EXPECT_TRUE(w.MethodFlags().rdMilitary);
    AddFiles({MakeFile("one")});
    w.ActConvert->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, wmMilitary);
}

// A row is a file, not a name: a name that leads nowhere is "not found",
// and a name that leads to another file than the one listed (made again
// under the same name) is not erased.
TEST_F(EraseRun, ASecondRunReportsVanishedRowsNotFoundAndARecreatedFileChanged) {
    TfrmWipe& w = Open();
    const QString a = MakeFile("a");
    const QString b = MakeFile("b");
    // "never-there" is never created, so it shows under the not-found heading.
    AddFiles({a, PathOf("never-there"), b});
    w.ActConvert->trigger();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(dialogs.informations.isEmpty());
    ASSERT_EQ(dialogs.results.size(), 1u);
    // Two erased of three rows.
    EXPECT_EQ(dialogs.results[0].summary, kErasedSomeMessage.arg(2).arg(3));
    EXPECT_EQ(dialogs.results[0].details,
              QStringList({kNotFoundHeading, PathOf("never-there")}).join('\n'));

    calls.clear();
    // A new "b" is made under the listed name. The run takes it for a changed file, leaves it, and
    // dispatches nothing.
    MakeFile("b", "another file under the same name");
    w.ActConvert->trigger();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Exists(b));
    ASSERT_EQ(dialogs.results.size(), 2u);
    // None erased of three. "a" is now missing, so it moves under not found beside "never-there".
    EXPECT_EQ(dialogs.results[1].summary, kErasedSomeMessage.arg(0).arg(3));
    EXPECT_EQ(dialogs.results[1].details,
              QStringList({kNotErasedHeading, b + ": changed since it was listed", QString(),
                           kNotFoundHeading, a, PathOf("never-there")})
                  .join('\n'));
    EXPECT_TRUE(dialogs.informations.isEmpty());
    // Every row stays listed after the second run.
    EXPECT_EQ(w.EraseList().RowCount(), 3);
}

// The Type cell offers "File" and "Folder" only. A file row made a folder
// row is not walked: the run says what it is and leaves it.
TEST_F(EraseRun, TheTypeCellIsAChoiceOfFileOrFolder) {
    TfrmWipe& w = Open();
    const QString file = MakeFile("looks-like-a-file");
    AddFiles({file});
    QTableView* grid = w.gvConvert;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto visibleEditor = [grid]() -> QComboBox* {
        for (auto* editor : grid->viewport()->findChildren<QComboBox*>()) {
            if (editor->isVisible()) return editor;
        }
        return nullptr;
    };
    // No line-edit editor exists in the grid to begin with.
    EXPECT_TRUE(grid->viewport()->findChildren<QLineEdit*>().isEmpty());
    grid->edit(w.EraseList().index(0, kTypeColumn));
    QComboBox* editor = visibleEditor();
    ASSERT_NE(editor, nullptr);
    // A fixed, non-editable choice of exactly File and Folder, with the current type preselected.
    EXPECT_FALSE(editor->isEditable());
    ASSERT_EQ(editor->count(), 2);
    EXPECT_EQ(editor->itemText(0), kFileType);
    EXPECT_EQ(editor->itemText(1), kFolderType);
    EXPECT_EQ(editor->currentText(), kFileType);
    editor->setCurrentIndex(1);
    // Emitting activated mimics a user's pick, so the delegate commits the choice.
    emit editor->activated(1);
    QCoreApplication::processEvents();  // the delegate commits through the event loop
    EXPECT_EQ(w.EraseList().Row(0).Type, kFolderType);
    EXPECT_EQ(visibleEditor(), nullptr);

    // The path cannot be edited at all.
    const QRect pathCell = grid->visualRect(w.EraseList().index(0, kPathColumn));
    // A double-click on the path cell opens neither a combo box nor a line edit, and the path
    // stays unchanged.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pathCell.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleEditor(), nullptr);
    EXPECT_TRUE(grid->viewport()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(w.EraseList().Row(0).Path, file);

    // The file row marked as a folder is not walked or dispatched: the file stays, with its reason
    // in the report.
    w.ActConvert->trigger();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Exists(file));
    EXPECT_TRUE(dialogs.informations.isEmpty());
    ASSERT_EQ(dialogs.results.size(), 1u);
    EXPECT_EQ(dialogs.results[0].details,
              QStringList({kNotErasedHeading, file + ": listed as a folder, but it is not one"})
                  .join('\n'));
}

TEST_F(EraseRun, HeaderClicksSortTheRowsAndTheRunFollows) {
    TfrmWipe& w = Open();
    w.show();
    const QString b = MakeFile("b");
    const QString a = MakeFile("a");
    const QString bigA = MakeFile("A");
    const QString folder = MakeFolder("0-folder");
    AddFolder(folder);
    AddFiles({b, a, bigA});
    QHeaderView* header = w.gvConvert->horizontalHeader();
    // Clicks 10 pixels into the header section of the given column.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, 5));
    };

    // The first Type click sorts ascending, files before folders, and the files keep their
    // relative order.
    clickHeader(kTypeColumn);
    EXPECT_EQ(Paths(), (QStringList{b, a, bigA, folder}));
    clickHeader(kTypeColumn);
    EXPECT_EQ(Paths(), (QStringList{folder, b, a, bigA}));
    // Path ascending puts "0-folder" first, then "A" before "a" before "b".
    clickHeader(kPathColumn);
    EXPECT_EQ(Paths(), (QStringList{folder, bigA, a, b}));
    clickHeader(kPathColumn);
    // A second Path click reverses the order.
    EXPECT_EQ(Paths(), (QStringList{b, a, bigA, folder}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The run dispatches files in the displayed order. The empty folder is removed without any
    // dispatch call.
    w.ActConvert->trigger();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, Native(b));
    EXPECT_EQ(calls[1].path, Native(a));
    EXPECT_EQ(calls[2].path, Native(bigA));
    EXPECT_FALSE(Exists(folder));
}

// Each run lists the file afresh: a file made again under a listed name is
// another file.
TEST_F(EraseRun, SwitchingTheMethodBetweenRunsTakesEffect) {
    TfrmWipe& w = Open();
    // Each pass clears the list, lists a new "x", picks a method and runs, so every call carries
    // that pass's method.
    for (const QString method : {kNsaText, kMilitaryText, kStandardText}) {
        w.actDelall->trigger();
        AddFiles({MakeFile("x")});
        ChooseMethod(w, method);
        w.ActConvert->trigger();
    }
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, wmNSA);
    EXPECT_EQ(calls[1].method, wmMilitary);
    EXPECT_EQ(calls[2].method, wmStandard);
    // All three runs complete.
    EXPECT_EQ(Summaries(), QStringList(3, kErasingCompleteMessage));
}

}  // namespace
}  // namespace ui::testing
