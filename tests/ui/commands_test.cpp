// The list commands and their enable rules.
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ui/about_form.h"
#include "ui/texts.h"
#include "ui/url_label.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// One enable-rule scenario: how many rows to list, which rows to select, and the enabled state
// expected afterwards for actDelSelected, actDelunselected, actDelall and ActConvert, in that
// order.
struct EnableCase {
    const char* name;
    int rows;
    std::vector<int> selected;
    bool delSelected, delUnselected, delAll, convert;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const EnableCase& c, std::ostream* out) {
    *out << c.name;
}

class EnableRules : public WindowTest, public ::testing::WithParamInterface<EnableCase> {};

// Rows are filled with made-up paths before the selection is applied. Every action and every
// control wired to one is then checked against the case's flags, so a mismatch names the case.
TEST_P(EnableRules, FollowTheListAndTheSelection) {
    const EnableCase& c = GetParam();
    TfrmWipe& w = Open();
    QStringList paths;
    for (int i = 0; i < c.rows; ++i) paths << QStringLiteral("/nowhere/%1").arg(i);
    // The Empty case skips AddFiles altogether, so its list is the one Open() left.
    if (!paths.isEmpty()) AddFiles(paths);
    SelectRows(c.selected);

    // Both add commands stay enabled in every case, including an empty list.
    EXPECT_TRUE(w.ActaddURL->isEnabled());
    EXPECT_TRUE(w.actAddFiles->isEnabled());
    EXPECT_EQ(w.actDelSelected->isEnabled(), c.delSelected);
    EXPECT_EQ(w.actDelunselected->isEnabled(), c.delUnselected);
    EXPECT_EQ(w.actDelall->isEnabled(), c.delAll);
    EXPECT_EQ(w.ActConvert->isEnabled(), c.convert);
    // Buttons and menu entries follow their actions.
    EXPECT_EQ(w.AdvGlowButton1->isEnabled(), c.delSelected);
    EXPECT_EQ(w.RzBitBtn1->isEnabled(), c.convert);
    EXPECT_TRUE(w.AdvGlowButton2->isEnabled());
    EXPECT_TRUE(w.AdvGlowButton3->isEnabled());
    // The popup must hold exactly three entries, in the order delete selected, delete unselected,
    // delete all. The index checks below depend on that order.
    const QList<QAction*> popup = w.PopupMenu->actions();
    ASSERT_EQ(popup.size(), 3);
    EXPECT_EQ(popup[0]->isEnabled(), c.delSelected);
    EXPECT_EQ(popup[1]->isEnabled(), c.delUnselected);
    EXPECT_EQ(popup[2]->isEnabled(), c.delAll);
}

// With 3 rows, selecting none turns only delete-selected off, and selecting all three turns only
// delete-unselected off. With no rows, every list command is off.
INSTANTIATE_TEST_SUITE_P(
    Window, EnableRules,
    ::testing::Values(EnableCase{"Empty", 0, {}, false, false, false, false},
                      EnableCase{"NoneSelected", 3, {}, false, true, true, true},
                      EnableCase{"SomeSelected", 3, {1}, true, true, true, true},
                      EnableCase{"AllSelected", 3, {0, 1, 2}, true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

using Commands = WindowTest;

TEST_F(Commands, AddFilesSkipsExactDuplicatesOnly) {
    TfrmWipe& w = Open();
    // A queued nullopt answers the next file dialog as cancelled. ActaddURL then adds no rows.
    dialogs.fileAnswers.push_back(std::nullopt);
    w.ActaddURL->trigger();
    EXPECT_EQ(w.EraseList().RowCount(), 0);

    // The duplicate test is exact and case-sensitive. The repeated /d/A.txt and the second
    // /d/b.txt are dropped, while /d/a.txt is kept beside /d/A.txt, which leaves four rows in
    // insertion order.
    AddFiles({"/d/A.txt", "/d/b.txt", "/d/A.txt"});
    AddFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt"});
    EXPECT_EQ(Paths(), (QStringList{"/d/A.txt", "/d/b.txt", "/d/a.txt", "/d/c.txt"}));
    for (int row = 0; row < w.EraseList().RowCount(); ++row) {
        EXPECT_EQ(w.EraseList().Row(row).Type, kFileType);
    }
}

// Only existing folders are listed. A missing path and a plain file are refused, and a second add
// of the same folder is dropped.
TEST_F(Commands, AddFolderListsExistingFoldersOnceAcrossTypes) {
    TfrmWipe& w = Open();
    const QString folder = MakeFolder("dir");
    const QString file = MakeFile("file.txt");

    // A cancelled folder dialog behind actAddFiles adds nothing either.
    dialogs.folderAnswers.push_back(std::nullopt);
    w.actAddFiles->trigger();
    AddFolder(PathOf("missing"));
    AddFolder(file);
    EXPECT_EQ(w.EraseList().RowCount(), 0);

    AddFolder(folder);
    AddFolder(folder);
    AddFolder(QStringLiteral("/"));
    EXPECT_EQ(Paths(), (QStringList{folder, "/"}));
    EXPECT_EQ(w.EraseList().Row(0).Type, kFolderType);

    // The folder is already listed as a folder, so adding it again as a file is skipped. The
    // duplicate test ignores the row type.
    AddFiles({folder, file});
    EXPECT_EQ(Paths(), (QStringList{folder, "/", file}));
}

TEST_F(Commands, RemovalsKeepTheOrderOfWhatStays) {
    TfrmWipe& w = Open();
    const QStringList five{"/r0", "/r1", "/r2", "/r3", "/r4"};
    // After the first removal the list is /r0 /r2 /r4. Re-adding /r1 and /r3 appends them, giving
    // /r0 /r2 /r4 /r1 /r3. Rows 1 and 3 are then /r2 and /r1, and those two are all that
    // delete-unselected leaves.
    AddFiles(five);
    SelectRows({1, 3});
    w.actDelSelected->trigger();
    EXPECT_EQ(Paths(), (QStringList{"/r0", "/r2", "/r4"}));
    // The enable rules follow once the last row is gone.
    EXPECT_FALSE(w.actDelSelected->isEnabled());
    EXPECT_TRUE(w.actDelunselected->isEnabled());

    AddFiles({"/r1", "/r3"});
    SelectRows({1, 3});
    w.actDelunselected->trigger();
    EXPECT_EQ(Paths(), (QStringList{"/r2", "/r1"}));
    // Both remaining rows are still selected, so delete-selected is on and delete-unselected is
    // off.
    EXPECT_TRUE(w.actDelSelected->isEnabled());
    EXPECT_FALSE(w.actDelunselected->isEnabled());

    w.actDelall->trigger();
    EXPECT_EQ(w.EraseList().RowCount(), 0);
    EXPECT_FALSE(w.actDelall->isEnabled());
    // Clearing the whole list asks for no confirmation.
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
}

// One scattered-removal scenario: the row count, the rows to select, which delete command to run,
// and the rows expected to remain.
struct ScatteredCase {
    const char* name;
    int rows;
    std::vector<int> selected;
    bool unselected;        // "Delete Unselected" instead of "Delete Listing"
    std::vector<int> kept;  // in their order afterwards
};

void PrintTo(const ScatteredCase& c, std::ostream* out) {
    *out << c.name;
}

class ScatteredRemoval : public WindowTest, public ::testing::WithParamInterface<ScatteredCase> {};

// What stays was all selected or all unselected, and stays so; the row that
// had the keyboard focus keeps it; the removed paths can be listed again.
TEST_P(ScatteredRemoval, KeepsTheRestInOrderUnderTheSelectionRules) {
    const ScatteredCase& c = GetParam();
    TfrmWipe& w = Open();
    w.show();
    QStringList paths;
    // Paths are zero-padded to two digits, so row 3 becomes /s/03.
    for (int i = 0; i < c.rows; ++i) paths << QStringLiteral("/s/%1").arg(i, 2, 10, QChar('0'));
    AddFiles(paths);
    SelectRows(c.selected);
    QItemSelectionModel* selection = w.gvConvert->selectionModel();
    // The focus goes to the last row that should survive. When nothing survives, focused stays
    // empty and the focus check below is skipped.
    const QString focused = c.kept.empty() ? QString() : paths[c.kept.back()];
    if (!c.kept.empty()) {
        // NoUpdate moves the current index without touching the selection.
        selection->setCurrentIndex(w.EraseList().index(c.kept.back(), 0),
                                   QItemSelectionModel::NoUpdate);
    }

    (c.unselected ? w.actDelunselected : w.actDelSelected)->trigger();

    QStringList kept;
    for (int row : c.kept) kept << paths[row];
    EXPECT_EQ(Paths(), kept);
    // After delete-unselected, every survivor was selected and stays selected. After
    // delete-selected, nothing is selected.
    EXPECT_EQ(SelectedPaths(), c.unselected ? kept : QStringList());
    EXPECT_EQ(w.SelectedCount(), c.unselected ? kept.size() : 0);
    // Whichever delete command ran, its counterpart turns on only if rows remain, and the command
    // that ran turns off.
    EXPECT_EQ(w.actDelSelected->isEnabled(), c.unselected && !kept.isEmpty());
    EXPECT_EQ(w.actDelunselected->isEnabled(), !c.unselected && !kept.isEmpty());
    EXPECT_EQ(w.actDelall->isEnabled(), !kept.isEmpty());
    EXPECT_EQ(w.ActConvert->isEnabled(), !kept.isEmpty());
    if (!focused.isEmpty()) {
        ASSERT_TRUE(selection->currentIndex().isValid());
        EXPECT_EQ(w.EraseList().Row(selection->currentIndex().row()).Path, focused);
    }

    // Re-adding every path skips the survivors as duplicates and appends the removed ones. The
    // count returns to c.rows with the survivors still first.
    AddFiles(paths);
    EXPECT_EQ(w.EraseList().RowCount(), c.rows);
    EXPECT_EQ(Paths().mid(0, kept.size()), kept);
}

// IrregularRuns, for example, removes 9 of 16 rows in several runs and keeps 2, 3, 5, 9, 10, 12
// and 13 in that order. The Unselected variant keeps the 9 selected rows instead.
INSTANTIATE_TEST_SUITE_P(
    Window, ScatteredRemoval,
    ::testing::Values(
        ScatteredCase{"TwoStretches", 5, {1, 3}, false, {0, 2, 4}},
        ScatteredCase{"EveryOther", 12, {0, 2, 4, 6, 8, 10}, false, {1, 3, 5, 7, 9, 11}},
        ScatteredCase{"EveryOtherUnselected", 12, {0, 2, 4, 6, 8, 10}, true, {0, 2, 4, 6, 8, 10}},
        ScatteredCase{
            "IrregularRuns", 16, {0, 1, 4, 6, 7, 8, 11, 14, 15}, false, {2, 3, 5, 9, 10, 12, 13}},
        ScatteredCase{"IrregularRunsUnselected",
                      16,
                      {0, 1, 4, 6, 7, 8, 11, 14, 15},
                      true,
                      {0, 1, 4, 6, 7, 8, 11, 14, 15}},
        ScatteredCase{"EverythingSelected", 6, {0, 1, 2, 3, 4, 5}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection and the focused row go with their rows through both header
// clicks, and a removal afterwards takes exactly the selected rows.
TEST_F(Commands, AScatteredSelectionFollowsItsRowsThroughAHeaderSort) {
    TfrmWipe& w = Open();
    w.show();
    AddFiles({"/m", "/c", "/k", "/a", "/i", "/e", "/o", "/g", "/b", "/n", "/d", "/l"});
    // Rows 0, 2, 4, 6, 8 and 10 hold /m /k /i /o /b /d, and sorted these are the selected list
    // below. Row 5, /e, gets the focus.
    SelectRows({0, 2, 4, 6, 8, 10});
    const QStringList selected{"/b", "/d", "/i", "/k", "/m", "/o"};
    QItemSelectionModel* selection = w.gvConvert->selectionModel();
    selection->setCurrentIndex(w.EraseList().index(5, 0), QItemSelectionModel::NoUpdate);
    QHeaderView* header = w.gvConvert->horizontalHeader();

    // Emitting sectionClicked stands in for a click on the path header. The first click sorts
    // ascending and the second sorts descending.
    emit header->sectionClicked(kPathColumn);
    EXPECT_EQ(Paths(), (QStringList{"/a", "/b", "/c", "/d", "/e", "/g", "/i", "/k", "/l", "/m",
                                    "/n", "/o"}));
    EXPECT_EQ(SelectedPaths(), selected);
    EXPECT_EQ(w.EraseList().Row(selection->currentIndex().row()).Path, "/e");

    emit header->sectionClicked(kPathColumn);
    EXPECT_EQ(Paths().first(), "/o");
    QStringList descending = selected;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(SelectedPaths(), descending);
    EXPECT_EQ(w.EraseList().Row(selection->currentIndex().row()).Path, "/e");

    // What stays is the six unselected paths in the current descending order.
    w.actDelSelected->trigger();
    EXPECT_EQ(Paths(), (QStringList{"/n", "/l", "/g", "/e", "/c", "/a"}));
}

// A row counts as selected only when all of it is; select all and a plain
// click replace a scattered selection whole.
TEST_F(Commands, SelectionChangesOverAScatteredSelection) {
    TfrmWipe& w = Open();
    w.show();
    QStringList paths;
    for (int i = 0; i < 12; ++i) paths << QStringLiteral("/t/%1").arg(i);
    AddFiles(paths);
    SelectRows({0, 2, 4, 6, 8, 10});
    QItemSelectionModel* selection = w.gvConvert->selectionModel();

    // selectAll covers every cell, so all 12 rows count as selected and delete-unselected turns
    // off.
    w.gvConvert->selectAll();
    EXPECT_EQ(SelectedPaths(), paths);
    EXPECT_EQ(w.SelectedCount(), 12);
    EXPECT_FALSE(w.actDelunselected->isEnabled());

    // ClearAndSelect with Rows drops the earlier selection and selects only row 3.
    selection->select(w.EraseList().index(3, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(SelectedPaths(), QStringList{"/t/3"});
    EXPECT_EQ(w.SelectedCount(), 1);

    // Without the Rows flag only one cell is selected. A row counts only when all its cells are,
    // so no row is selected and delete-unselected removes all 12.
    selection->select(w.EraseList().index(5, kPathColumn), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(w.SelectedCount(), 0);
    EXPECT_FALSE(w.actDelSelected->isEnabled());
    EXPECT_TRUE(w.actDelunselected->isEnabled());
    w.actDelunselected->trigger();
    EXPECT_EQ(w.EraseList().RowCount(), 0);
}

TEST_F(Commands, DisabledActionsDoNotRun) {
    TfrmWipe& w = Open();
    // The convert action is disabled on an empty list, so trigger does nothing and no message
    // appears.
    w.ActConvert->trigger();
    EXPECT_TRUE(dialogs.informations.isEmpty());
    // The run checks the list itself when it is reached anyway.
    w.ActConvertExecute();
    EXPECT_EQ(dialogs.informations, QStringList{kAddSomethingMessage});
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
}

TEST_F(Commands, WebsiteOpensTheAddressOnceAndSwallowsErrors) {
    TfrmWipe& w = Open();
    // The button and the Order1 entry each open the website address once.
    w.AdvGlowButton5->click();
    w.Order1->trigger();
    ASSERT_EQ(dialogs.openedUrls.size(), 2u);
    EXPECT_EQ(dialogs.openedUrls[0], QUrl(kWebsiteAddress));
    EXPECT_EQ(dialogs.openedUrls[1], QUrl(kWebsiteAddress));
    // The fake dialogs now throw from the URL opener, and Order1Click must not let that escape.
    dialogs.openUrlThrows = true;
    EXPECT_NO_THROW(w.Order1Click());
}

TEST_F(Commands, AboutShowsAFreshModalBoxEachTime) {
    TfrmWipe& w = Open();
    w.show();
    std::vector<TfrmAbout*> seen;
    // A zero-delay timer runs inside the modal loop of the box about to open. It checks the link
    // is not yet visited, which shows the box is new, clicks the link, records the box and closes
    // it with RzButton1.
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            EXPECT_FALSE(about->RzURLLabel1->Visited());
            about->RzURLLabel1->Click();
            seen.push_back(about);
            about->RzButton1->click();
        });
    };
    closeWhenShown();
    w.About1->trigger();
    closeWhenShown();
    w.AdvGlowButton4->click();
    // Two openings record two boxes, and none is left modal afterwards.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Commands, ProgressHandlersSetThePositionAndNeverCancel) {
    TfrmWipe& w = Open();
    bool cancel = false;
    // WipeProgress sets the bar to the given position. PassProgress sets it to its first argument,
    // so 2 with 3 gives 2.
    w.WipeProgress(42, cancel);
    EXPECT_EQ(w.pgbDelete->value(), 42);
    w.PassProgress(2, 3, cancel);
    EXPECT_EQ(w.pgbDelete->value(), 2);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(w.pgbDelete->isVisible());
}

}  // namespace
}  // namespace ui::testing
