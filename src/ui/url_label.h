// A label that opens its own caption through the desktop when clicked, and
// shows the visited colour once that open succeeded.
#pragma once

#include <QColor>
#include <QLabel>

namespace ui {

class TDialogs;

inline const QColor kVisitedLinkColor(128, 0, 128);

class TUrlLabel : public QLabel {
    Q_OBJECT
  public:
    TUrlLabel(const QString& caption, TDialogs& dialogs, QWidget* parent = nullptr);

    bool Visited() const { return visited_; }
    // Runs the click handlers, then opens the caption. A caption that is no
    // absolute address (a bare mail address) is refused, as the desktop
    // would refuse it.
    void Click();

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void OpenCaption();
    void SetLinkColor(const QColor& color);

    TDialogs& dialogs_;
    bool visited_ = false;
};

}  // namespace ui
