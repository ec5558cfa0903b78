// Positions and sizes read from the widgets, the About box, the pass-phrase
// prompt and the application-wide settings.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ui/about_form.h"
#include "ui/application.h"
#include "ui/enter_password_form.h"
#include "ui/texts.h"
#include "ui/url_label.h"
#include "window_fixture.h"

namespace ui::testing {
namespace {

using Layout = WindowTest;

// At 100 %, every control has a fixed rectangle measured in the central widget's coordinates, and
// the 720x564 window cannot be maximized or resized.
TEST_F(Layout, MainWindowControlsSitWhereTheyBelong) {
    TfrmWipe& w = Open();
    w.show();
    EXPECT_EQ(w.windowTitle(), kApplicationTitle);
    EXPECT_EQ(w.centralWidget()->size(), QSize(720, 564));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Place {
        QWidget* widget;
        QRect rect;
    };
    // Rectangles are x, y, width, height; the toolbar spans the full 720 px width and is 65 px
    // high, and the list begins lower at y 81.
    const Place places[] = {
        {w.pelToolbar, {0, 0, 720, 65}},        {w.AdvGlowButton2, {6, 10, 120, 50}},
        {w.AdvGlowButton3, {138, 10, 120, 50}}, {w.AdvGlowButton1, {271, 10, 120, 50}},
        {w.AdvGlowButton5, {404, 10, 120, 50}}, {w.AdvGlowButton4, {537, 10, 120, 50}},
        {w.gvConvert, {6, 81, 707, 400}},       {w.completeaction, {16, 526, 505, 21}},
        {w.RzBitBtn1, {560, 499, 152, 56}},
    };
    for (const Place& place : places) {
        // Toolbar buttons sit inside the toolbar panel, so their origins are mapped into the
        // client before comparing.
        const QPoint inClient = place.widget->mapTo(w.centralWidget(), QPoint(0, 0));
        EXPECT_EQ(QRect(inClient, place.widget->size()), place.rect)
            << place.widget->objectName().toStdString();
    }
    EXPECT_EQ(w.lbl1->pos(), QPoint(16, 501));
    EXPECT_EQ(w.lbl1->text(), "Select shredding patterns:");

    EXPECT_EQ(w.AdvGlowButton2->text(), "Add Files");
    EXPECT_EQ(w.AdvGlowButton3->text(), "Add Folder");
    EXPECT_EQ(w.AdvGlowButton1->text(), "Delete Listing");
    // With MenuButtonPopup the button keeps its own click action and opens PopupMenu from its
    // arrow.
    EXPECT_EQ(w.AdvGlowButton1->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(w.AdvGlowButton1->menu(), w.PopupMenu);
    EXPECT_EQ(w.AdvGlowButton5->text(), "Website");
    EXPECT_EQ(w.AdvGlowButton4->text(), "About");
    EXPECT_EQ(w.RzBitBtn1->text(), "&Erase Now");
    EXPECT_TRUE(w.RzBitBtn1->font().bold());
    EXPECT_FALSE(w.RzBitBtn1->icon().isNull());

    QHeaderView* header = w.gvConvert->horizontalHeader();
    EXPECT_EQ(header->sectionSize(kPathColumn), 588);
    EXPECT_EQ(header->sectionSize(kTypeColumn), 100);
    EXPECT_EQ(w.gvConvert->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.gvConvert->selectionMode(), QAbstractItemView::ExtendedSelection);

    EXPECT_EQ(w.completeaction->count(), 3);
    EXPECT_EQ(w.completeaction->itemText(0), kStandardText);
    EXPECT_EQ(w.completeaction->itemText(1), kMilitaryText);
    EXPECT_EQ(w.completeaction->itemText(2), kNsaText);
    EXPECT_FALSE(w.completeaction->isEditable());
}

// The bar holds two menus with a plain action between them; the middle entry is ActConvert itself
// and not a menu.
TEST_F(Layout, MenusCarryTheirEntriesInOrder) {
    TfrmWipe& w = Open();
    QStringList bar;
    for (QAction* action : w.menuBar()->actions()) bar << action->text();
    EXPECT_EQ(bar, (QStringList{"&Files", "&Erase Now", "&Help"}));
    EXPECT_EQ(w.menuBar()->actions()[1], w.ActConvert);

    // Renders a menu's entries as their texts, with "-" for each separator, so the order can be
    // compared as one list.
    auto entries = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    };
    EXPECT_EQ(entries(w.mnuFile),
              (QStringList{"Add Files", "Add Folder", "-", "Delete Listing", "Delete Unselected",
                           "Delete All Listing", "-", "Verify after erasing", "Wipe Free Space...",
                           "Last Report...", "-", "Close"}));
    // Verify after erasing is a toggle, while Wipe Free Space opens a dialog and is not one.
    EXPECT_TRUE(w.actVerify->isCheckable());
    EXPECT_FALSE(w.actWipeFreeSpace->isCheckable());
    EXPECT_EQ(entries(w.Help1), (QStringList{"Contents", "-", "Website...", "-", "About..."}));
    EXPECT_EQ(entries(w.PopupMenu),
              (QStringList{"Delete Listing", "Delete Unselected", "Delete All Listing"}));

    // The drop-down menus are drawn like the bar: the menu font at 12 px.
    for (QMenu* menu : {w.mnuFile, w.Help1, w.PopupMenu}) {
        // Polishing applies the style before the font is read, so the check sees the font the menu
        // will be drawn with.
        menu->ensurePolished();
        EXPECT_EQ(menu->font().pixelSize(), 12) << menu->objectName().toStdString();
        EXPECT_TRUE(menu->font().families().contains(QStringLiteral("Microsoft YaHei")))
            << menu->objectName().toStdString();
    }
}

// Triggering the Close entry closes the window, leaving it hidden.
TEST_F(Layout, CloseEntryClosesTheWindow) {
    TfrmWipe& w = Open();
    w.show();
    w.Close1->trigger();
    EXPECT_FALSE(w.isVisible());
}

// The About box has a fixed 356x171 size and neither minimize nor maximize buttons, and its labels
// sit at fixed positions; the website link is underlined and its close button is the default.
TEST(AboutBox, LayoutAndTexts) {
    TFakeDialogs dialogs;
    TfrmAbout about(dialogs);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(356, 171));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.Image1->geometry(), QRect(16, 18, 32, 31));
    EXPECT_EQ(about.RzLabel4->pos(), QPoint(68, 18));
    EXPECT_EQ(about.RzLabel4->text(), kApplicationTitle);
    EXPECT_TRUE(about.RzLabel4->font().bold());
    EXPECT_EQ(about.RzLabel5->pos(), QPoint(68, 35));
    EXPECT_EQ(about.RzLabel5->text(), "Version 1.0");
    EXPECT_EQ(about.RzLabel7->pos(), QPoint(16, 87));
    EXPECT_EQ(about.RzLabel7->text(), "WebSite:");
    EXPECT_EQ(about.RzURLLabel1->pos(), QPoint(72, 87));
    EXPECT_EQ(about.RzURLLabel1->text(), kWebsiteAddress);
    EXPECT_EQ(about.RzLabel8->pos(), QPoint(16, 107));
    EXPECT_EQ(about.RzLabel8->text(), "E-mail:");
    EXPECT_EQ(about.RzURLLabel2->pos(), QPoint(72, 106));
    EXPECT_EQ(about.RzURLLabel2->text(), kSupportAddress);
    EXPECT_EQ(about.RzButton1->pos(), QPoint(266, 138));
    EXPECT_EQ(about.RzButton1->width(), 80);
    EXPECT_TRUE(about.RzButton1->isDefault());
    EXPECT_TRUE(about.RzURLLabel1->font().underline());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
}

// One click on the website label makes two recorded opens of the same address; a successful open
// marks the label visited and turns its text purple (128, 0, 128).
TEST(AboutBox, WebsiteLinkOpensTwiceAndTurnsPurple) {
    TFakeDialogs dialogs;
    TfrmAbout about(dialogs);
    about.show();
    QTest::mouseClick(about.RzURLLabel1, Qt::LeftButton);
    ASSERT_EQ(dialogs.openedUrls.size(), 2u);
    EXPECT_EQ(dialogs.openedUrls[0], QUrl(kWebsiteAddress));
    EXPECT_EQ(dialogs.openedUrls[1], QUrl(kWebsiteAddress));
    EXPECT_TRUE(about.RzURLLabel1->Visited());
    EXPECT_EQ(about.RzURLLabel1->palette().color(QPalette::WindowText), QColor(128, 0, 128));
}

// The mail label opens its address once and is never marked visited, so its colour stays as it
// was.
TEST(AboutBox, MailLinkComposesOnceAndKeepsItsColour) {
    TFakeDialogs dialogs;
    TfrmAbout about(dialogs);
    const QColor before = about.RzURLLabel2->palette().color(QPalette::WindowText);
    about.RzURLLabel2->Click();
    ASSERT_EQ(dialogs.openedUrls.size(), 1u);
    EXPECT_EQ(dialogs.openedUrls[0], QUrl("mailto:support@example.com"));
    EXPECT_FALSE(about.RzURLLabel2->Visited());
    EXPECT_EQ(about.RzURLLabel2->palette().color(QPalette::WindowText), before);
}

// An open that throws is caught inside Click, and an open that returns false also leaves the label
// unvisited.
TEST(AboutBox, FailuresAreSwallowedAndLeaveTheColour) {
    TFakeDialogs dialogs;
    dialogs.openUrlThrows = true;
    TfrmAbout about(dialogs);
    EXPECT_NO_THROW(about.RzURLLabel1->Click());
    EXPECT_FALSE(about.RzURLLabel1->Visited());
    dialogs.openUrlThrows = false;
    dialogs.openUrlResult = false;
    about.RzURLLabel1->Click();
    EXPECT_FALSE(about.RzURLLabel1->Visited());
}

TEST(AboutBox, CloseButtonAccepts) {
    TFakeDialogs dialogs;
    TfrmAbout about(dialogs);
    // The click is queued with a zero timer so it runs inside the modal loop that exec starts; a
    // direct click before exec would come too early.
    QTimer::singleShot(0, about.RzButton1, &QPushButton::click);
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

// The prompt has fixed geometry, a password echo mode, and no close button or system menu, so only
// its own buttons and keys end it.
TEST(PasswordPrompt, Layout) {
    TFrmEnterPassword form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("输入密码"));
    EXPECT_EQ(form.size(), QSize(203, 70));
    EXPECT_EQ(form.pos(), QPoint(260, 226));
    EXPECT_EQ(form.Label1->geometry(), QRect(8, 16, 31, 13));
    EXPECT_EQ(form.edPassword->geometry(), QRect(56, 11, 137, 21));
    EXPECT_EQ(form.btnOk->geometry(), QRect(16, 40, 75, 25));
    EXPECT_EQ(form.Button2->geometry(), QRect(120, 40, 75, 25));
    EXPECT_EQ(form.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);
}

// Types into whatever prompt is showing once the event loop runs.
void AnswerPrompt(const QString& typed, Qt::Key finalKey, bool viaCancelButton = false) {
    // Queued before AskPassword starts its modal loop and run from inside it; a failed ASSERT in
    // the lambda returns only from the lambda.
    QTimer::singleShot(0, [=] {
        auto* form = qobject_cast<TFrmEnterPassword*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->edPassword, typed);
        if (viaCancelButton) {
            form->Button2->click();
        } else {
            QTest::keyClick(form->edPassword, finalKey);
        }
    });
}

// Escape and the cancel button give an empty answer even after typing, and confirming an empty
// field also gives an empty answer.
TEST(PasswordPrompt, EnterConfirmsAndCancelGivesNothing) {
    AnswerPrompt("s3cret", Qt::Key_Return);
    EXPECT_EQ(AskPassword(), "s3cret");
    AnswerPrompt("typed", Qt::Key_Escape);
    EXPECT_EQ(AskPassword(), "");
    AnswerPrompt("typed", Qt::Key_Escape, true);
    EXPECT_EQ(AskPassword(), "");
    AnswerPrompt("", Qt::Key_Return);
    EXPECT_EQ(AskPassword(), "");
}

TEST(Application, HintTimingAndName) {
    // The style's tooltip wake-up delay is the application's kHintPauseMs, set up by
    // ConfigureApplication in main.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kHintPauseMs);
    EXPECT_EQ(kHintPauseMs, 2000);
    EXPECT_EQ(kHintDurationMs, 5000);
    EXPECT_EQ(QApplication::applicationName(), kApplicationTitle);
}

}  // namespace
}  // namespace ui::testing
