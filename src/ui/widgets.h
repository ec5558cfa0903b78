// Small widgets of the main window's look: the toolbar panel's gradient and
// the grid's bold selected rows.
#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

namespace ui {

// A panel painted with a vertical colour gradient and a dividing line at its
// bottom edge.
class TGradientPanel : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws the cells of selected rows in bold.
class TBoldSelectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Style sheets of the glow tool buttons and of the Erase Now button.
extern const char* const kGlowButtonStyle;
extern const char* const kEraseButtonStyle;
extern const char* const kMenuStyle;

}  // namespace ui
