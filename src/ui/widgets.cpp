/*
 * Custom widgets and style sheets for the main window: a gradient header panel, a delegate that
 * bolds selected items, and a table that moves by whole rows on Ctrl+Tab and shows full cell text
 * as tooltips. TDesignArea lays out children from rectangles in design pixels, scaled by one
 * factor and then shifted, stretched or squeezed by anchor flags as the area resizes. FitWindow
 * and MenuStyle adapt the window size and menu font to the same scale.
 */
#include "ui/widgets.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace ui {

void TGradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs from top to bottom over the panel's height, and a one-pixel line on the
    // last row serves as its bottom border.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(0.45, QColor(0xE9, 0xF1, 0xFB));
    gradient.setColorAt(1.0, QColor(0xC6, 0xD9, 0xF1));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(0x9D, 0xB4, 0xD3));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void TBoldSelectionDelegate::initStyleOption(QStyleOptionViewItem* option,
                                             const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->state & QStyle::State_Selected) option->font.setBold(true);
}

void TEraseGrid::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Only Ctrl+Tab and Ctrl+Shift+Tab are taken here; Shift+Tab may arrive as Key_Backtab or with
    // the Shift modifier, and plain Tab goes on to QTableView.
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        const QModelIndex next = moveCursor(back ? MovePrevious : MoveNext, Qt::NoModifier);
        // At either end moveCursor can give an invalid index; then nothing moves, but the key is
        // still consumed so focus stays in the grid.
        if (next.isValid()) {
            selectionModel()->setCurrentIndex(
                next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The whole text of a cell as its hint: a long path is cut in the middle to
// fit, and two paths that differ only there must not look alike.
bool TEraseGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.isValid() && !text.isEmpty()) {
            // The tooltip is tied to the cell's rectangle, so it closes once the pointer leaves
            // that cell.
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
        }
        // Every tooltip event is consumed here, so QTableView never shows its own hint as well.
        return true;
    }
    return QTableView::viewportEvent(event);
}

TDesignArea::TDesignArea(QSize design, QWidget* parent) : QWidget(parent), design_(design) {}

void TDesignArea::Place(QWidget* widget, QRect design, int anchors) {
    // A widget is laid as soon as it is placed, and again on every resize and scale change.
    places_.push_back({widget, design, anchors});
    Lay();
}

void TDesignArea::SetScale(qreal scale) {
    scale_ = scale;
    Lay();
}

int TDesignArea::Scaled(int designPixels) const {
    // Rounded to nearest with halves away from zero: 10 design pixels at scale 1.25 give 13.
    return static_cast<int>(std::lround(designPixels * scale_));
}

QSize TDesignArea::ScaledDesignSize() const {
    return {Scaled(design_.width()), Scaled(design_.height())};
}

void TDesignArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Lay();
}

void TDesignArea::Lay() {
    // Positive when the area is larger than the scaled design, negative when smaller; the anchors
    // below move or stretch by this amount.
    const QSize extra = size() - ScaledDesignSize();
    for (const TPlace& place : places_) {
        QRect rect(Scaled(place.design.x()), Scaled(place.design.y()), Scaled(place.design.width()),
                   Scaled(place.design.height()));
        // Only when the area is narrower than the design are x and width shrunk by the same ratio
        // and truncated; e.g. area 300 wide, design 400: ratio 0.75, so x 100 and width 200 become
        // 75 and 150.
        if ((place.anchors & kSqueezeWidth) && extra.width() < 0) {
            const qreal ratio = qreal(width()) / ScaledDesignSize().width();
            rect = QRect(static_cast<int>(rect.x() * ratio), rect.y(),
                         static_cast<int>(rect.width() * ratio), rect.height());
        }
        if (place.anchors & kFollowRight) rect.translate(extra.width(), 0);
        if (place.anchors & kFollowBottom) rect.translate(0, extra.height());
        // Following shifts by the full extra, even when negative, while grown sizes are clamped at
        // zero so a small area never gives a negative width or height.
        if (place.anchors & kGrowWidth) rect.setWidth(std::max(rect.width() + extra.width(), 0));
        if (place.anchors & kGrowHeight) {
            rect.setHeight(std::max(rect.height() + extra.height(), 0));
        }
        place.widget->setGeometry(rect);
    }
    // Laid carries extra so listeners can adjust anything not placed through this area.
    emit Laid(extra);
}

TWindowFit FitWindow(QSize scaledDesign, QSize chrome, QSize available) {
    const QSize room = available - chrome;
    // A design that fits the room left after the chrome is kept with the flag false; otherwise
    // each too-large side is cut to the room, e.g. 800x600 in room 1000x500 gives 800x500 and
    // true.
    if (scaledDesign.width() <= room.width() && scaledDesign.height() <= room.height()) {
        return {scaledDesign, false};
    }
    return {scaledDesign.boundedTo(room), true};
}

QString MenuStyle(qreal scale) {
    // The text "font-size: 12px" in kMenuStyle is what gets rewritten, so that line must stay in
    // the style sheet exactly as written; scale 1.5 gives 18px.
    QString style = QString::fromUtf8(kMenuStyle);
    const int pixels = static_cast<int>(std::lround(12 * scale));
    return style.replace(QStringLiteral("font-size: 12px"),
                         QStringLiteral("font-size: %1px").arg(pixels));
}

// Tool button looks for hover, pressed or checked, and disabled states; the popupMode rule drops
// the right padding, and the menu-button sub-control gets a left border only on hover.
const char* const kGlowButtonStyle = R"(
QToolButton {
    border: 1px solid transparent;
    border-radius: 3px;
    background: transparent;
    padding: 2px 3px;
    color: #1E2B3C;
}
QToolButton:hover {
    border-color: #86A9D8;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                stop:0 #F4F9FF, stop:0.5 #DCEBFD, stop:1 #BFD9FA);
}
QToolButton:pressed, QToolButton:checked {
    border-color: #6F95C9;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                stop:0 #C9DFFA, stop:1 #A9C9F2);
}
QToolButton:disabled {
    color: #8E959E;
    border-color: #D3D6DA;
    background: #EDEEF0;
}
QToolButton[popupMode="1"] {
    padding-right: 0px;
}
QToolButton::menu-button {
    border: none;
    border-left: 1px solid transparent;
    width: 12px;
}
QToolButton::menu-button:hover {
    border-left-color: #86A9D8;
}
)";

// The erase button's style sheet: hover and pressed change the fill, and focus draws a 2px border
// in place of the 1px one.
const char* const kEraseButtonStyle = R"(
QPushButton {
    background-color: #F4F4F0;
    border: 1px solid #A8A89C;
    border-radius: 4px;
    padding: 4px 8px;
    color: #202020;
}
QPushButton:hover {
    background-color: #FFC73C;
    border-color: #D99A12;
}
QPushButton:pressed {
    background-color: #6A8DF4;
    border-color: #3E62C8;
    color: #FFFFFF;
}
QPushButton:focus {
    border: 2px solid #6A8DF4;
}
QPushButton:disabled {
    color: #9A9A9A;
    background-color: #ECECE8;
    border-color: #C8C8C0;
}
)";

// The menu bar and menu style sheet that MenuStyle scales; its font-size declaration is the one
// replaced there.
const char* const kMenuStyle = R"(
QMenuBar, QMenu {
    background: #EEEEEE;
    font-family: "Microsoft YaHei", "微软雅黑", "WenQuanYi Micro Hei";
    font-size: 12px;
}
QMenuBar::item {
    padding: 3px 8px;
    background: transparent;
}
QMenuBar::item:selected {
    background: #D6E5F7;
    border: 1px solid #99BBE8;
}
QMenuBar::item:disabled {
    color: #9A9A9A;
}
QMenu {
    border: 1px solid #A7ABB0;
    padding: 2px;
}
QMenu::item {
    padding: 4px 24px 4px 24px;
    border: 1px solid transparent;
    color: #1E1E1E;
}
QMenu::item:selected {
    background: #D6E5F7;
    border-color: #99BBE8;
}
QMenu::item:disabled {
    color: #9A9A9A;
}
QMenu::separator {
    height: 1px;
    background: #C5C5C5;
    margin: 3px 4px;
}
)";

}  // namespace ui
