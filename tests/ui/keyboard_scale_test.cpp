// The window by keyboard (focus ring, Delete, Ctrl+A, menus, F1, names for
// screen readers) and at any scale (font DPI, screen size, elided paths).
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>

#include "ui/help_form.h"
#include "ui/texts.h"
#include "ui/widgets.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

// Fixture for driving the window by key presses: it opens the window shown and active, fills the
// list with real files, and sends each key to whatever widget holds focus.
class Keyboard : public WindowTest {
  protected:
    // Focus and key events reach a widget only while its window is shown and active, so every
    // keyboard test opens through here rather than through Open alone.
    TfrmWipe& OpenShown() {
        TfrmWipe& w = Open();
        w.show();
        QApplication::setActiveWindow(&w);
        // EXPECT rather than ASSERT: a window that never turns active fails this check but still
        // returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    // Makes count files named f0.txt up to f<count-1>.txt through MakeFile and adds them to the
    // list in a single AddFiles call.
    void AddRows(int count) {
        QStringList files;
        for (int i = 0; i < count; ++i) files << MakeFile(QStringLiteral("f%1.txt").arg(i));
        AddFiles(files);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    // The target is looked up anew on every call, so each press goes where the previous press left
    // focus.
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
};

// Plain Tab cycles through three stops (method box, Erase Now button, list) and wraps; Shift+Tab
// walks the same ring backwards.
TEST_F(Keyboard, TabGoesRoundTheListTheMethodAndEraseNow) {
    TfrmWipe& w = OpenShown();
    AddRows(3);
    w.gvConvert->setFocus();
    // The last entry repeats the first, which proves the ring closes after three presses.
    const QWidget* ring[] = {w.completeaction, w.RzBitBtn1, w.gvConvert, w.completeaction};
    for (const QWidget* next : ring) {
        Press(Qt::Key_Tab);
        // The object name is streamed so a failure shows which widget took focus instead.
        EXPECT_EQ(Focus(), next) << Focus()->objectName().toStdString();
    }
    // Focus is now on the method box, so two backward steps must give the list and then the
    // button.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), w.gvConvert);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), w.RzBitBtn1);
}

// Inside the list, Ctrl+Tab moves the current cell in reading order while focus stays in the list;
// from (0, Path) it goes to (0, Type), then wraps to the next row's Path cell.
TEST_F(Keyboard, CtrlTabMovesFromCellToCellInsideTheList) {
    TfrmWipe& w = OpenShown();
    AddRows(2);
    w.gvConvert->setFocus();
    w.gvConvert->setCurrentIndex(w.EraseList().index(0, kPathColumn));
    const std::pair<int, int> cells[] = {{0, kTypeColumn}, {1, kPathColumn}, {1, kTypeColumn}};
    for (const auto& [row, column] : cells) {
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(Focus(), w.gvConvert);
        EXPECT_EQ(w.gvConvert->currentIndex().row(), row);
        EXPECT_EQ(w.gvConvert->currentIndex().column(), column);
    }
    // Ctrl+Shift+Backtab steps one cell back, from (1, Type) to (1, Path), and the selection
    // follows the current row, so only row 1's path is selected.
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.gvConvert->currentIndex(), w.EraseList().index(1, kPathColumn));
    EXPECT_EQ(SelectedPaths(), QStringList{w.EraseList().Row(1).Path});
}

// Delete drops the selected rows from the list but leaves the files themselves on disk.
TEST_F(Keyboard, DeleteRemovesTheSelectedRowsOnlyFromTheList) {
    TfrmWipe& w = OpenShown();
    AddRows(5);
    const QStringList before = Paths();
    // With five rows, selecting 1 and 3 must leave rows 0, 2 and 4 in their old order.
    SelectRows({1, 3});
    w.gvConvert->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(Paths(), (QStringList{before[0], before[2], before[4]}));
    // Every file, including the two whose rows went, must still exist.
    for (const QString& path : before) EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(w.actDelSelected->shortcut(), QKeySequence(QKeySequence::Delete));

    // Elsewhere, and in the Type cell's editor, Delete is the control's own.
    SelectRows({0});
    // Focus is on the method box, so Delete goes to the box and the list keeps its three rows even
    // though row 0 is selected.
    w.completeaction->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(w.EraseList().RowCount(), 3);
    w.gvConvert->setFocus();
    // Opening the Type cell's editor puts focus on a child of the list; the two ASSERTs make sure
    // the Delete below reaches that editor and not the list.
    w.gvConvert->edit(w.EraseList().index(0, kTypeColumn));
    QWidget* editor = Focus();
    ASSERT_NE(editor, w.gvConvert);
    ASSERT_TRUE(w.gvConvert->isAncestorOf(editor));
    Press(Qt::Key_Delete);
    EXPECT_EQ(w.EraseList().RowCount(), 3);
}

// Ctrl+A selects all rows whether focus is on the method box or on the Erase Now button; the
// selection is cleared in between so the second press is tested on its own.
TEST_F(Keyboard, CtrlASelectsEveryRowFromAnywhereInTheWindow) {
    TfrmWipe& w = OpenShown();
    AddRows(4);
    w.completeaction->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.SelectedCount(), 4);
    SelectRows({});
    w.RzBitBtn1->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.SelectedCount(), 4);
}

TEST_F(Keyboard, MenusOpenByTheirKeys) {
    TfrmWipe& w = OpenShown();
    // The ampersand makes F the mnemonic, which is what lets Alt+F open this menu.
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("&Files"));
    struct KeyCase {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QMenu* opens;
    };
    const KeyCase cases[] = {{"Alt+F", Qt::Key_F, Qt::AltModifier, w.mnuFile},
                             {"F10", Qt::Key_F10, Qt::NoModifier, w.mnuFile},
                             {"Alt+H", Qt::Key_H, Qt::AltModifier, w.Help1}};
    // Each case starts with focus in the list; F10 opens the first menu of the bar, which is the
    // Files menu.
    for (const KeyCase& c : cases) {
        w.gvConvert->setFocus();
        Press(c.key, c.modifiers);
        // The popup appears only once the event loop has run, so visibility is polled for up to
        // 2000 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.opens->isVisible(); }, 2000)) << c.name;
        // Hiding the menu and clearing the bar's active action returns the bar to rest before the
        // next key case.
        c.opens->hide();
        w.menuBar()->setActiveAction(nullptr);
    }
}

// The help window is made on first use: none exists before F1 and a visible one after it, and its
// text browser must mention each listed topic.
TEST_F(Keyboard, F1OpensTheHelpPage) {
    TfrmWipe& w = OpenShown();
    EXPECT_EQ(w.HelpWindow(), nullptr);
    w.gvConvert->setFocus();
    Press(Qt::Key_F1);
    ASSERT_NE(w.HelpWindow(), nullptr);
    EXPECT_TRUE(w.HelpWindow()->isVisible());
    const QString page = w.HelpWindow()->findChild<QTextBrowser*>()->toPlainText();
    for (const char* topic :
         {"Standard", "Military", "NSA", "What erasing cannot reach", "btrfs", "Save Report"}) {
        EXPECT_TRUE(page.contains(QLatin1String(topic))) << topic;
    }
    EXPECT_TRUE(w.Help1->actions().contains(w.actHelpContents));
}

// Open alone is enough here, because the names are read from the widgets without showing the
// window.
TEST_F(Keyboard, EveryButtonHasANameForScreenReaders) {
    TfrmWipe& w = Open();
    const std::pair<QWidget*, const char*> named[] = {{w.AdvGlowButton2, "Add Files"},
                                                      {w.AdvGlowButton3, "Add Folder"},
                                                      {w.AdvGlowButton1, "Delete Listing"},
                                                      {w.AdvGlowButton5, "Website"},
                                                      {w.AdvGlowButton4, "About"},
                                                      {w.RzBitBtn1, "Erase Now"},
                                                      {w.completeaction, "Shredding method"},
                                                      {w.gvConvert, "Erase list"}};
    for (const auto& [widget, name] : named) {
        EXPECT_EQ(widget->accessibleName(), QLatin1String(name));
    }
    // The label's buddy is the method box, so the label's mnemonic moves focus to the box.
    EXPECT_EQ(w.lbl1->buddy(), w.completeaction);
}

// Each of the three entries names its pass count or cipher in its own text and carries a non-empty
// tooltip of its own.
TEST_F(Keyboard, EachMethodSaysWhatItDoes) {
    TfrmWipe& w = Open();
    ASSERT_EQ(w.completeaction->count(), 3);
    const char* words[] = {"3 overwrite passes", "7 overwrite passes", "AES-192"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.completeaction->itemText(i).contains(QLatin1String(words[i])));
        EXPECT_FALSE(w.completeaction->itemData(i, Qt::ToolTipRole).toString().isEmpty());
    }
    EXPECT_FALSE(w.completeaction->itemText(kNsaIndex).contains(QLatin1String("7")));
    EXPECT_EQ(w.completeaction->toolTip(), kMilitaryHint);
}

// --- Scale --------------------------------------------------------------

TEST(WindowFit, DesignSizeWhenItFitsElseAllThereIs) {
    struct FitCase {
        const char* name;
        QSize design, chrome, available;
        QSize client;
        bool resizable;
    };
    // Each dimension is clamped on its own to the available size minus the chrome, and the window
    // turns resizable once either is clamped. At 150 % the width 1080+8 fits in 1280 but the
    // height 846+70 exceeds 770, so it becomes 770−70 = 700. At 200 % both are cut: 1280−8 = 1272
    // and 770−80 = 690. A fit that is exact to the pixel (728x624) keeps the design size.
    const FitCase cases[] = {
        {"fits", {720, 564}, {8, 60}, {1280, 800}, {720, 564}, false},
        {"exactly fits", {720, 564}, {8, 60}, {728, 624}, {720, 564}, false},
        {"one pixel too high", {720, 564}, {8, 60}, {728, 623}, {720, 563}, true},
        {"150 % on 1280x800", {1080, 846}, {8, 70}, {1280, 770}, {1080, 700}, true},
        {"200 % on 1280x800", {1440, 1128}, {8, 80}, {1280, 770}, {1272, 690}, true},
    };
    for (const FitCase& c : cases) {
        const TWindowFit fit = FitWindow(c.design, c.chrome, c.available);
        EXPECT_EQ(fit.client, c.client) << c.name;
        EXPECT_EQ(fit.resizable, c.resizable) << c.name;
    }
}

// One DPI and screen pairing; a dpi of 96 is 100 %, and resizable is whether the window must
// shrink below its scaled design size.
struct ScaleCase {
    const char* name;
    qreal dpi;
    QSize screen;
    bool resizable;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class Scale : public WindowTest, public ::testing::WithParamInterface<ScaleCase> {
  protected:
    // Builds the window straight into the fixture's window member with a given font DPI and an
    // available area 30 px shorter than the screen, so 1280x800 offers 1280x770, the same area as
    // in the fit cases.
    TfrmWipe& OpenAt(qreal dpi, QSize screen) {
        TWipeFormSetup setup;
        setup.settingsPath = SettingsPath();
        setup.fontDpi = dpi;
        setup.availableArea = QRect(QPoint(0, 0), screen - QSize(0, 30));  // a panel
        window = std::make_unique<TfrmWipe>(dialogs, setup);
        return *window;
    }
};

TEST_P(Scale, TheWindowFitsTheScreenAndKeepsItsControlsApart) {
    const ScaleCase& c = GetParam();
    TfrmWipe& w = OpenAt(c.dpi, c.screen);
    w.show();
    QWidget* client = w.centralWidget();
    // The design client size scales with dpi/96: 1080x846 at 144 and 1440x1128 at 192.
    const QSize design(qRound(720 * c.dpi / 96), qRound(564 * c.dpi / 96));
    // A fixed window has equal minimum and maximum sizes and no maximize button; a resizable one
    // has both differ.
    EXPECT_EQ(w.minimumSize() == w.maximumSize(), !c.resizable);
    EXPECT_EQ(bool(w.windowFlags() & Qt::WindowMaximizeButtonHint), c.resizable);
    // Only a window that was not shrunk must show exactly the scaled design size.
    if (!c.resizable) {
        EXPECT_EQ(client->size(), design);
    }
    // Frame and title bar included, the window is on the screen.
    EXPECT_TRUE(QRect(0, 0, c.screen.width(), c.screen.height() - 30).contains(w.frameGeometry()))
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();

    // Top to bottom, nothing overlaps and everything is inside.
    auto rectOf = [&](QWidget* widget) {
        // Maps each widget's origin into the central widget so that widgets with different parents
        // compare in one coordinate system.
        return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
    };
    EXPECT_LE(rectOf(w.pelToolbar).bottom(), rectOf(w.gvConvert).top());
    EXPECT_LT(rectOf(w.gvConvert).bottom(), rectOf(w.lbl1).top());
    EXPECT_LT(rectOf(w.gvConvert).bottom(), rectOf(w.RzBitBtn1).top());
    EXPECT_LT(rectOf(w.completeaction).right(), rectOf(w.RzBitBtn1).left());
    for (QWidget* widget : std::initializer_list<QWidget*>{w.gvConvert, w.RzBitBtn1,
                                                           w.completeaction, w.AdvGlowButton4}) {
        EXPECT_TRUE(client->rect().contains(rectOf(widget))) << widget->objectName().toStdString();
    }
    // The text fits the buttons it scales with.
    EXPECT_LE(w.RzBitBtn1->sizeHint().width(), w.RzBitBtn1->width());
    // Rows are 20 px high at 96 dpi and scale with it: 30 at 144, 40 at 192.
    EXPECT_EQ(w.gvConvert->verticalHeader()->defaultSectionSize(), qRound(20 * c.dpi / 96));
}

// At 144 dpi the scaled height of 846 fits above a 1050 px work area but not a 770 px one, and at
// 192 dpi neither fits, which sets the resizable flags below.
INSTANTIATE_TEST_SUITE_P(
    DpiAndScreen, Scale,
    ::testing::Values(ScaleCase{"at_100_on_1280x800", 96, {1280, 800}, false},
                      ScaleCase{"at_150_on_1280x800", 144, {1280, 800}, true},
                      ScaleCase{"at_150_on_1920x1080", 144, {1920, 1080}, false},
                      ScaleCase{"at_200_on_1280x800", 192, {1280, 800}, true},
                      ScaleCase{"at_200_on_1920x1080", 192, {1920, 1080}, true}));

// Growing the resizable 150 % window by 100x40 gives all the extra room to the list and all the
// extra width to its Path column, while the Erase Now button moves by the same amount.
TEST_F(Scale, ARoomierWindowGivesTheRoomToTheList) {
    TfrmWipe& w = OpenAt(144, {1280, 800});
    w.show();
    const QSize grid = w.gvConvert->size();
    const int pathColumn = w.gvConvert->horizontalHeader()->sectionSize(kPathColumn);
    const QPoint button = w.RzBitBtn1->pos();
    w.resize(w.size() + QSize(100, 40));
    // Lets the resize reach the layouts before sizes are read.
    QApplication::processEvents();
    EXPECT_EQ(w.gvConvert->size(), grid + QSize(100, 40));
    EXPECT_EQ(w.gvConvert->horizontalHeader()->sectionSize(kPathColumn), pathColumn + 100);
    EXPECT_EQ(w.RzBitBtn1->pos(), button + QPoint(100, 40));
}

// A path far wider than its cell is shown elided in the middle, and a tooltip event on the cell
// returns the whole path.
TEST_F(Scale, ALongPathIsCutInTheMiddleAndShownWholeAsAHint) {
    TfrmWipe& w = Open();
    w.show();
    const QString path = QStringLiteral("/srv/share/") + QString(120, QLatin1Char('d')) +
                         QStringLiteral("/salary-review-confidential.xlsx");
    // The path goes in as native file-name bytes, the form that paths arriving from outside the
    // window take.
    w.ListPathsFromOutside({QFile::encodeName(path).toStdString()});
    EXPECT_EQ(w.gvConvert->textElideMode(), Qt::ElideMiddle);
    const QRect cell = w.gvConvert->visualRect(w.EraseList().index(0, kPathColumn));
    QWidget* viewport = w.gvConvert->viewport();
    QHelpEvent hint(QEvent::ToolTip, cell.center(), viewport->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewport, &hint);
    EXPECT_EQ(QToolTip::text(), path);
    // Hides the tooltip so it does not stay up into later tests.
    QToolTip::hideText();
}

// A locale without a page of its own, here German or the plain C locale, falls back to the English
// help page.
TEST(HelpPage, OneForEachTranslationAndEnglishOtherwise) {
    EXPECT_EQ(HelpPagePath(QStringLiteral("de_DE")), QStringLiteral(":/help/help.html"));
    EXPECT_EQ(HelpPagePath(QStringLiteral("C")), QStringLiteral(":/help/help.html"));
}

}  // namespace
}  // namespace ui::testing
