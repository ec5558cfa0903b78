// While a run goes on, the main window takes no input, as under a modal box;
// unlike a modal box this lets a close request through, so that it can be
// answered.
#pragma once

#include <QObject>

class QWidget;

namespace ui {

class TInputLock : public QObject {
  public:
    explicit TInputLock(QWidget* window);
    ~TInputLock() override;
    TInputLock(const TInputLock&) = delete;
    TInputLock& operator=(const TInputLock&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

}  // namespace ui
