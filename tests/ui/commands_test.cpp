// The list commands and their enable rules.
#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "ui/about_form.h"
#include "ui/texts.h"
#include "ui/url_label.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

struct EnableCase {
    const char* name;
    int rows;
    std::vector<int> selected;
    bool delSelected, delUnselected, delAll, convert;
};

void PrintTo(const EnableCase& c, std::ostream* out) {
    *out << c.name;
}

class EnableRules : public WindowTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableRules, FollowTheListAndTheSelection) {
    const EnableCase& c = GetParam();
    TfrmWipe& w = Open();
    QStringList paths;
    for (int i = 0; i < c.rows; ++i) paths << QStringLiteral("/nowhere/%1").arg(i);
    if (!paths.isEmpty()) AddFiles(paths);
    SelectRows(c.selected);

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
    const QList<QAction*> popup = w.PopupMenu->actions();
    ASSERT_EQ(popup.size(), 3);
    EXPECT_EQ(popup[0]->isEnabled(), c.delSelected);
    EXPECT_EQ(popup[1]->isEnabled(), c.delUnselected);
    EXPECT_EQ(popup[2]->isEnabled(), c.delAll);
}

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
    dialogs.fileAnswers.push_back(std::nullopt);
    w.ActaddURL->trigger();
    EXPECT_EQ(w.EraseList().RowCount(), 0);

    AddFiles({"/d/A.txt", "/d/b.txt", "/d/A.txt"});
    AddFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt"});
    EXPECT_EQ(Paths(), (QStringList{"/d/A.txt", "/d/b.txt", "/d/a.txt", "/d/c.txt"}));
    for (int row = 0; row < w.EraseList().RowCount(); ++row) {
        EXPECT_EQ(w.EraseList().Row(row).Type, kFileType);
    }
}

TEST_F(Commands, AddFolderListsExistingFoldersOnceAcrossTypes) {
    TfrmWipe& w = Open();
    const QString folder = MakeFolder("dir");
    const QString file = MakeFile("file.txt");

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

    AddFiles({folder, file});
    EXPECT_EQ(Paths(), (QStringList{folder, "/", file}));
}

TEST_F(Commands, RemovalsKeepTheOrderOfWhatStays) {
    TfrmWipe& w = Open();
    const QStringList five{"/r0", "/r1", "/r2", "/r3", "/r4"};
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
    EXPECT_TRUE(w.actDelSelected->isEnabled());
    EXPECT_FALSE(w.actDelunselected->isEnabled());

    w.actDelall->trigger();
    EXPECT_EQ(w.EraseList().RowCount(), 0);
    EXPECT_FALSE(w.actDelall->isEnabled());
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
}

TEST_F(Commands, DisabledActionsDoNotRun) {
    TfrmWipe& w = Open();
    w.ActConvert->trigger();
    EXPECT_TRUE(dialogs.informations.isEmpty());
    // The run checks the list itself when it is reached anyway.
    w.ActConvertExecute();
    EXPECT_EQ(dialogs.informations, QStringList{kAddSomethingMessage});
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
}

TEST_F(Commands, WebsiteOpensTheAddressOnceAndSwallowsErrors) {
    TfrmWipe& w = Open();
    w.AdvGlowButton5->click();
    w.Order1->trigger();
    ASSERT_EQ(dialogs.openedUrls.size(), 2u);
    EXPECT_EQ(dialogs.openedUrls[0], QUrl(kWebsiteAddress));
    EXPECT_EQ(dialogs.openedUrls[1], QUrl(kWebsiteAddress));
    dialogs.openUrlThrows = true;
    EXPECT_NO_THROW(w.Order1Click());
}

TEST_F(Commands, AboutShowsAFreshModalBoxEachTime) {
    TfrmWipe& w = Open();
    w.show();
    std::vector<TfrmAbout*> seen;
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
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Commands, ProgressHandlersSetThePositionAndNeverCancel) {
    TfrmWipe& w = Open();
    bool cancel = false;
    w.WipeProgress(42, cancel);
    EXPECT_EQ(w.pgbDelete->value(), 42);
    w.PassProgress(2, 3, cancel);
    EXPECT_EQ(w.pgbDelete->value(), 2);
    EXPECT_FALSE(cancel);
    EXPECT_FALSE(w.pgbDelete->isVisible());
}

}  // namespace
}  // namespace ui::testing
