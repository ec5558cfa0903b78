// Construction of the main window's controls, menus and actions. Positions
// are in pixels at 96 dpi relative to the client area, below the menu bar;
// the client area scales them with the font's dots per inch.
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <iterator>

#include "ui/method_texts.h"
#include "ui/pictures.h"
#include "ui/texts.h"
#include "ui/type_delegate.h"
#include "ui/widgets.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

constexpr int kClientWidth = 720;
constexpr int kToolbarHeight = 65;
// A window smaller than this (at 96 dpi) has no room left for the list.
constexpr QSize kSmallestClient(480, 300);

// The toolbar buttons take no focus: each one's command is on a menu, which
// the keyboard reaches.
QToolButton* AddGlowButton(QWidget* panel, const QString& picture, int iconSize) {
    auto* button = new QToolButton(panel);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setIcon(Picture(picture));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

void TfrmWipe::CreateActions() {
    auto make = [this](const QString& name, const QString& caption, const QString& picture) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        if (!picture.isEmpty()) action->setIcon(Picture(picture));
        return action;
    };
    ActaddURL = make(QStringLiteral("ActaddURL"), tr("Add Files"), QStringLiteral("add-files"));
    actAddFiles =
        make(QStringLiteral("actAddFiles"), tr("Add Folder"), QStringLiteral("add-folder"));
    actDelSelected = make(QStringLiteral("actDelSelected"), tr("Delete Listing"),
                          QStringLiteral("delete-listing"));
    actDelunselected = make(QStringLiteral("actDelunselected"), tr("Delete Unselected"), {});
    actDelall = make(QStringLiteral("actDelall"), tr("Delete All Listing"), {});
    // No picture: the menu bar shows this action as an entry of its own and
    // would draw a picture in place of the caption.
    ActConvert = make(QStringLiteral("ActConvert"), tr("&Erase Now"), {});
    Order1 = make(QStringLiteral("Order1"), tr("Website..."), {});
    About1 = make(QStringLiteral("About1"), tr("About..."), {});
    Close1 = make(QStringLiteral("Close1"), tr("Close"), {});
    actVerify = make(QStringLiteral("actVerify"), kVerifyCaption, {});
    actVerify->setCheckable(true);
    actWipeFreeSpace = make(QStringLiteral("actWipeFreeSpace"), kWipeFreeSpaceCaption, {});
    actLastReport = make(QStringLiteral("actLastReport"), tr("Last Report..."), {});
    actHelpContents = make(QStringLiteral("actHelpContents"), tr("Contents"), {});
    actHelpContents->setShortcut(QKeySequence::HelpContents);
    actSelectAll = make(QStringLiteral("actSelectAll"), tr("Select All"), {});
    actSelectAll->setShortcut(QKeySequence::SelectAll);
    addAction(actSelectAll);
    // Delete removes the selected rows while the list itself has the focus;
    // in the Type cell's editor it is the editor's.
    actDelSelected->setShortcut(QKeySequence::Delete);
    actDelSelected->setShortcutContext(Qt::WidgetShortcut);
    // The menus show the pictures only on the toolbar.
    for (QAction* action : {ActaddURL, actAddFiles, actDelSelected}) {
        action->setIconVisibleInMenu(false);
    }

    Bind(ActaddURL, &TfrmWipe::ActaddURLExecute);
    Bind(actAddFiles, &TfrmWipe::actAddFilesExecute);
    Bind(actDelSelected, &TfrmWipe::SetOutputFolder1Click);
    Bind(actDelunselected, &TfrmWipe::OpenOutputFolder1Click);
    Bind(actDelall, &TfrmWipe::DeleteAll1Click);
    Bind(ActConvert, &TfrmWipe::ActConvertExecute);
    Bind(actWipeFreeSpace, &TfrmWipe::actWipeFreeSpaceExecute);
    Bind(actLastReport, &TfrmWipe::actLastReportExecute);
    connect(actHelpContents, &QAction::triggered, this, &TfrmWipe::HelpContentsClick);
    connect(actSelectAll, &QAction::triggered, this, [this] {
        if (!Busy()) gvConvert->selectAll();
    });
    connect(Order1, &QAction::triggered, this, &TfrmWipe::Order1Click);
    connect(About1, &QAction::triggered, this, &TfrmWipe::About1Click);
    connect(Close1, &QAction::triggered, this, &TfrmWipe::Close1Click);
    connect(actVerify, &QAction::toggled, this, &TfrmWipe::actVerifyChange);
}

void TfrmWipe::CreateToolbar(TDesignArea* client) {
    pelToolbar = new TGradientPanel(client);
    pelToolbar->setObjectName(QStringLiteral("pelToolbar"));
    pelToolbar->setStyleSheet(QString::fromUtf8(kGlowButtonStyle));
    client->Place(pelToolbar, {0, 0, kClientWidth, kToolbarHeight}, TDesignArea::kGrowWidth);

    AdvGlowButton2 = AddGlowButton(pelToolbar, QStringLiteral("add-files"), client->Scaled(24));
    AdvGlowButton2->setDefaultAction(ActaddURL);
    AdvGlowButton3 = AddGlowButton(pelToolbar, QStringLiteral("add-folder"), client->Scaled(24));
    AdvGlowButton3->setDefaultAction(actAddFiles);
    AdvGlowButton1 =
        AddGlowButton(pelToolbar, QStringLiteral("delete-listing"), client->Scaled(24));
    AdvGlowButton1->setDefaultAction(actDelSelected);
    AdvGlowButton1->setMenu(PopupMenu);
    AdvGlowButton1->setPopupMode(QToolButton::MenuButtonPopup);
    AdvGlowButton5 = AddGlowButton(pelToolbar, QStringLiteral("website"), client->Scaled(24));
    AdvGlowButton5->setText(tr("Website"));
    AdvGlowButton5->setToolTip(tr("Website"));
    connect(AdvGlowButton5, &QToolButton::clicked, this, &TfrmWipe::Order1Click);
    AdvGlowButton4 = AddGlowButton(pelToolbar, QStringLiteral("about"), client->Scaled(24));
    AdvGlowButton4->setText(tr("About"));
    AdvGlowButton4->setToolTip(tr("About"));
    connect(AdvGlowButton4, &QToolButton::clicked, this, &TfrmWipe::About1Click);
    const int lefts[] = {6, 138, 271, 404, 537};
    QToolButton* buttons[] = {AdvGlowButton2, AdvGlowButton3, AdvGlowButton1, AdvGlowButton5,
                              AdvGlowButton4};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // The panel is no design area: the buttons are placed by the window's.
        client->Place(buttons[i], {lefts[i], 10, 120, 50}, TDesignArea::kSqueezeWidth);
    }
}

void TfrmWipe::CreateGrid(TDesignArea* client) {
    gvConvert = new TEraseGrid(client);
    gvConvert->setObjectName(QStringLiteral("gvConvert"));
    client->Place(gvConvert, {6, 81, 707, 400}, TDesignArea::kGrowWidth | TDesignArea::kGrowHeight);
    gvConvert->setTabKeyNavigation(false);
    gvConvert->setTextElideMode(Qt::ElideMiddle);
    gvConvert->addAction(actDelSelected);
    gvConvert->setModel(&list_);
    QItemSelectionModel* stock = gvConvert->selectionModel();
    selection_ = new TEraseSelection(&list_, gvConvert);
    gvConvert->setSelectionModel(selection_);
    delete stock;
    gvConvert->setItemDelegate(new TBoldSelectionDelegate(gvConvert));
    gvConvert->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvConvert->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gvConvert->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
    gvConvert->setContextMenuPolicy(Qt::CustomContextMenu);
    gvConvert->setWordWrap(false);
    gvConvert->setCornerButtonEnabled(false);
    gvConvert->verticalHeader()->hide();
    gvConvert->verticalHeader()->setDefaultSectionSize(client->Scaled(20));
    gvConvert->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = gvConvert->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(kPathColumn, client->Scaled(588));
    header->resizeSection(kTypeColumn, client->Scaled(100));
    // The path column takes the room the window has beyond its design size.
    connect(client, &TDesignArea::Laid, header, [client, header](QSize extra) {
        header->resizeSection(kPathColumn,
                              std::max(client->Scaled(588) + extra.width(), client->Scaled(120)));
    });
    gvConvert->setItemDelegateForColumn(kTypeColumn, new TTypeDelegate(gvConvert));

    QPalette colors = gvConvert->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(
            group, QPalette::Highlight,
            group == QPalette::Active ? QColor(0xE1, 0xE1, 0xE1) : QColor(0xEA, 0xEA, 0xEA));
        colors.setColor(group, QPalette::HighlightedText, QColor(0, 0, 0));
    }
    gvConvert->setPalette(colors);

    connect(header, &QHeaderView::sectionClicked, this, &TfrmWipe::gvConvertHeaderClick);
    connect(gvConvert, &QAbstractItemView::clicked, this, &TfrmWipe::gvConvertClick);
    connect(gvConvert, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        PopupMenu->popup(gvConvert->viewport()->mapToGlobal(at));
    });
}

void TfrmWipe::CreateMethodSelector(TDesignArea* client) {
    lbl1 = new QLabel(tr("Select shredding patterns:"), client);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->adjustSize();
    client->Place(lbl1, {16, 501, lbl1->width(), lbl1->height()}, TDesignArea::kFollowBottom);

    completeaction = new QComboBox(client);
    completeaction->setObjectName(QStringLiteral("completeaction"));
    completeaction->setEditable(false);
    // One entry per row of the method table, in its order; each holds its
    // method's stored index, by which the window selects and reads it.
    for (const shred::TMethod& method : shred::Methods()) {
        completeaction->addItem(MethodText(method), method.storedIndex);
        completeaction->setItemData(completeaction->count() - 1, MethodHint(method),
                                    Qt::ToolTipRole);
    }
    client->Place(completeaction, {16, 526, 505, 21},
                  TDesignArea::kFollowBottom | TDesignArea::kGrowWidth);
    completeaction->setAccessibleName(tr("Shredding method"));
    lbl1->setBuddy(completeaction);
    connect(completeaction, &QComboBox::activated, this, &TfrmWipe::completeactionChange);
    // The hint of the method in force, on the closed box too.
    connect(completeaction, &QComboBox::currentIndexChanged, this, [this] {
        completeaction->setToolTip(completeaction->currentData(Qt::ToolTipRole).toString());
    });
    ShowSelectedMethod();

    RzBitBtn1 = new QPushButton(client);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    client->Place(RzBitBtn1, {560, 499, 152, 56},
                  TDesignArea::kFollowRight | TDesignArea::kFollowBottom);
    RzBitBtn1->setAccessibleName(tr("Erase Now"));
    RzBitBtn1->setText(ActConvert->text());
    // Alt+E belongs to the menu bar's entry, which runs the same action.
    RzBitBtn1->setShortcut(QKeySequence());
    RzBitBtn1->setIcon(Picture(QStringLiteral("erase-now")));
    RzBitBtn1->setIconSize(QSize(client->Scaled(32), client->Scaled(32)));
    QFont bold = ProgramFont();
    bold.setBold(true);
    RzBitBtn1->setFont(bold);
    RzBitBtn1->setStyleSheet(QString::fromUtf8(kEraseButtonStyle));
    RzBitBtn1->setCursor(Qt::PointingHandCursor);
    connect(RzBitBtn1, &QPushButton::clicked, ActConvert, &QAction::trigger);
    connect(ActConvert, &QAction::changed, this, &TfrmWipe::UpdateEraseButton);

    pgbDelete = new QProgressBar(client);
    pgbDelete->setObjectName(QStringLiteral("pgbDelete"));
    pgbDelete->setRange(0, 100);
    pgbDelete->setValue(0);
    pgbDelete->hide();
}

void TfrmWipe::CreateMenus(qreal scale) {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addAction(actDelSelected);
    PopupMenu->addAction(actDelunselected);
    PopupMenu->addAction(actDelall);

    PopupMenu->setStyleSheet(MenuStyle(scale));

    QMenuBar* bar = menuBar();
    bar->setStyleSheet(MenuStyle(scale));
    mnuFile = bar->addMenu(tr("&Files"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(ActaddURL);
    mnuFile->addAction(actAddFiles);
    mnuFile->addSeparator();
    mnuFile->addAction(actDelSelected);
    mnuFile->addAction(actDelunselected);
    mnuFile->addAction(actDelall);
    mnuFile->addSeparator();
    mnuFile->addAction(actVerify);
    mnuFile->addAction(actWipeFreeSpace);
    mnuFile->addAction(actLastReport);
    mnuFile->addSeparator();
    mnuFile->addAction(Close1);
    bar->addAction(ActConvert);
    Help1 = bar->addMenu(tr("&Help"));
    // F10 opens the first menu, as in most desktop programs.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (!Busy()) menuBar()->setActiveAction(mnuFile->menuAction());
    });
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->addAction(actHelpContents);
    Help1->addSeparator();
    Help1->addAction(Order1);
    Help1->addSeparator();
    Help1->addAction(About1);
}

// Screen readers read a button's name: the pictures beside the captions say
// nothing, and the drop-down part of Delete Listing says what it opens.
void TfrmWipe::NameControls() {
    AdvGlowButton2->setAccessibleName(tr("Add Files"));
    AdvGlowButton3->setAccessibleName(tr("Add Folder"));
    AdvGlowButton1->setAccessibleName(tr("Delete Listing"));
    AdvGlowButton1->setAccessibleDescription(
        tr("Its arrow opens Delete Unselected and Delete All Listing"));
    AdvGlowButton5->setAccessibleName(tr("Website"));
    AdvGlowButton4->setAccessibleName(tr("About"));
    gvConvert->setAccessibleName(tr("Erase list"));
    // Tab goes round the list, the method and Erase Now.
    setTabOrder(gvConvert, completeaction);
    setTabOrder(completeaction, RzBitBtn1);
}

// The design size times the font's dots per inch when that fits the
// screen, fixed as designed; otherwise as much as fits, and resizable, the
// list taking whatever room the window is given.
void TfrmWipe::FitToScreen(QRect available) {
    auto* client = static_cast<TDesignArea*>(centralWidget());
    const QSize design = client->ScaledDesignSize();
    // The frame is known once a window manager has drawn it; until then a
    // title bar and thin borders are assumed.
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty()) frame = QSize(2 * kAssumedBorder, kAssumedTitleBar + kAssumedBorder);
    const QSize chrome = frame + QSize(0, menuBar()->sizeHint().height());
    const TWindowFit fit = FitWindow(design, chrome, available.size());
    if (!fit.resizable) {
        client->setFixedSize(design);
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        return;
    }
    const QSize smallest(client->Scaled(kSmallestClient.width()),
                         client->Scaled(kSmallestClient.height()));
    client->setMinimumSize(smallest.boundedTo(fit.client));
    client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(fit.client + QSize(0, menuBar()->sizeHint().height()));
    client->resize(fit.client);
}

// A plain click on a Type cell opens its editor; a click with Ctrl or Shift
// only changes the selection.
void TfrmWipe::gvConvertClick(const QModelIndex& index) {
    if (Busy() || index.column() != kTypeColumn) return;
    if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
    gvConvert->edit(index);
}

void TfrmWipe::UpdateEraseButton() {
    RzBitBtn1->setEnabled(ActConvert->isEnabled());
}

void TfrmWipe::Bind(QAction* action, void (TfrmWipe::*handler)()) {
    connect(action, &QAction::triggered, this, [this, action, handler] {
        // No command runs while an erase run or a free-space wipe goes on.
        if (Busy()) return;
        UpdateActions();
        if (action->isEnabled()) (this->*handler)();
    });
}

}  // namespace ui
