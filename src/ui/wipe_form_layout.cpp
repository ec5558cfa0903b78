// Construction of the main window's controls, menus and actions. Positions
// are in pixels relative to the client area, below the menu bar.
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
#include <QTableView>
#include <QToolButton>

#include "ui/pictures.h"
#include "ui/texts.h"
#include "ui/type_delegate.h"
#include "ui/widgets.h"
#include "ui/wipe_form.h"

namespace ui {

namespace {

constexpr int kClientWidth = 720;
constexpr int kToolbarHeight = 65;

QToolButton* AddGlowButton(QWidget* panel, int left, const QString& picture) {
    auto* button = new QToolButton(panel);
    button->setGeometry(left, 10, 120, 50);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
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
    ActaddURL =
        make(QStringLiteral("ActaddURL"), QStringLiteral("Add Files"), QStringLiteral("add-files"));
    actAddFiles = make(QStringLiteral("actAddFiles"), QStringLiteral("Add Folder"),
                       QStringLiteral("add-folder"));
    actDelSelected = make(QStringLiteral("actDelSelected"), QStringLiteral("Delete Listing"),
                          QStringLiteral("delete-listing"));
    actDelunselected =
        make(QStringLiteral("actDelunselected"), QStringLiteral("Delete Unselected"), {});
    actDelall = make(QStringLiteral("actDelall"), QStringLiteral("Delete All Listing"), {});
    // No picture: the menu bar shows this action as an entry of its own and
    // would draw a picture in place of the caption.
    ActConvert = make(QStringLiteral("ActConvert"), QStringLiteral("&Erase Now"), {});
    Order1 = make(QStringLiteral("Order1"), QStringLiteral("Website..."), {});
    About1 = make(QStringLiteral("About1"), QStringLiteral("About..."), {});
    Close1 = make(QStringLiteral("Close1"), QStringLiteral("Close"), {});
    actVerify = make(QStringLiteral("actVerify"), kVerifyCaption, {});
    actVerify->setCheckable(true);
    actWipeFreeSpace = make(QStringLiteral("actWipeFreeSpace"), kWipeFreeSpaceCaption, {});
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
    connect(Order1, &QAction::triggered, this, &TfrmWipe::Order1Click);
    connect(About1, &QAction::triggered, this, &TfrmWipe::About1Click);
    connect(Close1, &QAction::triggered, this, &TfrmWipe::Close1Click);
    connect(actVerify, &QAction::toggled, this, &TfrmWipe::actVerifyChange);
}

void TfrmWipe::CreateToolbar(QWidget* client) {
    pelToolbar = new TGradientPanel(client);
    pelToolbar->setObjectName(QStringLiteral("pelToolbar"));
    pelToolbar->setGeometry(0, 0, kClientWidth, kToolbarHeight);
    pelToolbar->setStyleSheet(QString::fromUtf8(kGlowButtonStyle));

    AdvGlowButton2 = AddGlowButton(pelToolbar, 6, QStringLiteral("add-files"));
    AdvGlowButton2->setDefaultAction(ActaddURL);
    AdvGlowButton3 = AddGlowButton(pelToolbar, 138, QStringLiteral("add-folder"));
    AdvGlowButton3->setDefaultAction(actAddFiles);
    AdvGlowButton1 = AddGlowButton(pelToolbar, 271, QStringLiteral("delete-listing"));
    AdvGlowButton1->setDefaultAction(actDelSelected);
    AdvGlowButton1->setMenu(PopupMenu);
    AdvGlowButton1->setPopupMode(QToolButton::MenuButtonPopup);
    AdvGlowButton5 = AddGlowButton(pelToolbar, 404, QStringLiteral("website"));
    AdvGlowButton5->setText(QStringLiteral("Website"));
    AdvGlowButton5->setToolTip(QStringLiteral("Website"));
    connect(AdvGlowButton5, &QToolButton::clicked, this, &TfrmWipe::Order1Click);
    AdvGlowButton4 = AddGlowButton(pelToolbar, 537, QStringLiteral("about"));
    AdvGlowButton4->setText(QStringLiteral("About"));
    AdvGlowButton4->setToolTip(QStringLiteral("About"));
    connect(AdvGlowButton4, &QToolButton::clicked, this, &TfrmWipe::About1Click);
}

void TfrmWipe::CreateGrid(QWidget* client) {
    gvConvert = new QTableView(client);
    gvConvert->setObjectName(QStringLiteral("gvConvert"));
    gvConvert->setGeometry(6, 81, 707, 400);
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
    gvConvert->verticalHeader()->setDefaultSectionSize(20);
    gvConvert->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = gvConvert->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(kPathColumn, 588);
    header->resizeSection(kTypeColumn, 100);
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

void TfrmWipe::CreateMethodSelector(QWidget* client) {
    lbl1 = new QLabel(QStringLiteral("Select shredding patterns:"), client);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->move(16, 501);
    lbl1->adjustSize();

    completeaction = new QComboBox(client);
    completeaction->setObjectName(QStringLiteral("completeaction"));
    completeaction->setEditable(false);
    completeaction->addItems({kStandardText, kMilitaryText, kNsaText});
    completeaction->setGeometry(16, 526, 505, 21);
    completeaction->setCurrentText(kMilitaryText);
    connect(completeaction, &QComboBox::activated, this, &TfrmWipe::completeactionChange);

    RzBitBtn1 = new QPushButton(client);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setGeometry(560, 499, 152, 56);
    RzBitBtn1->setText(ActConvert->text());
    // Alt+E belongs to the menu bar's entry, which runs the same action.
    RzBitBtn1->setShortcut(QKeySequence());
    RzBitBtn1->setIcon(Picture(QStringLiteral("erase-now")));
    RzBitBtn1->setIconSize(QSize(32, 32));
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

void TfrmWipe::CreateMenus() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addAction(actDelSelected);
    PopupMenu->addAction(actDelunselected);
    PopupMenu->addAction(actDelall);

    PopupMenu->setStyleSheet(QString::fromUtf8(kMenuStyle));

    QMenuBar* bar = menuBar();
    bar->setStyleSheet(QString::fromUtf8(kMenuStyle));
    mnuFile = bar->addMenu(QStringLiteral("Files"));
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
    mnuFile->addSeparator();
    mnuFile->addAction(Close1);
    bar->addAction(ActConvert);
    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Help1->addAction(Order1);
    Help1->addSeparator();
    Help1->addAction(About1);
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
