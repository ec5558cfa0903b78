// Small widgets of the main window: the toolbar panel's gradient, the grid
// with its bold selected rows, and the client area that scales its layout.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <vector>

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

namespace ui {

// The erase list's grid. Tab leaves it like any other control; Ctrl+Tab and
// Ctrl+Shift+Tab move from cell to cell inside it. A path cut short to fit
// its column shows whole as a hint.
class TEraseGrid : public QTableView {
    Q_OBJECT
  public:
    using QTableView::QTableView;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

// A client area laid out from positions measured at 96 dpi: every control
// is placed at its position times the scale; room beyond the scaled design
// size (or missing from it) goes to the controls anchored for it.
class TDesignArea : public QWidget {
    Q_OBJECT
  public:
    enum TAnchor {
        kFixed = 0,
        kGrowWidth = 1,     // takes the extra width
        kGrowHeight = 2,    // takes the extra height
        kFollowRight = 4,   // moves with the right edge
        kFollowBottom = 8,  // moves with the bottom edge
        // In an area narrower than designed, moves and narrows in proportion
        // (a row of buttons that must all stay in sight).
        kSqueezeWidth = 16
    };
    TDesignArea(QSize design, QWidget* parent);

    void Place(QWidget* widget, QRect design, int anchors = kFixed);
    void SetScale(qreal scale);
    qreal Scale() const { return scale_; }
    QSize ScaledDesignSize() const;
    // Pixels at 96 dpi to pixels now.
    int Scaled(int designPixels) const;

  signals:
    // After the controls were placed: extra is the room beyond the scaled
    // design size (negative when smaller).
    void Laid(QSize extra);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct TPlace {
        QWidget* widget;
        QRect design;
        int anchors;
    };
    void Lay();

    QSize design_;
    qreal scale_ = 1.0;
    std::vector<TPlace> places_;
};

// The window's size for a design size already scaled, the room the frame and
// the menu bar take, and the screen's available area: the design size when
// it fits (fixed, as designed), else as much as fits (resizable).
struct TWindowFit {
    QSize client;
    bool resizable = false;
};
TWindowFit FitWindow(QSize scaledDesign, QSize chrome, QSize available);

// The menu style at a scale (its font is given in pixels).
QString MenuStyle(qreal scale);

}  // namespace ui
