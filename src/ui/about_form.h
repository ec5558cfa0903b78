// The About box: the program's name, version and the maker's links.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace ui {

class TDialogs;
class TUrlLabel;

// Child widgets are public raw pointers; the dialog owns them as their Qt parent, and they are set
// in the constructor.
class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    TfrmAbout(TDialogs& dialogs, QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* RzLabel4;
    QLabel* RzLabel5;
    QLabel* RzLabel6;
    QLabel* RzLabel7;
    TUrlLabel* RzURLLabel1;
    QLabel* RzLabel8;
    TUrlLabel* RzURLLabel2;
    QPushButton* RzButton1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void RzURLLabel1Click();
    void RzURLLabel2Click();
    QLabel* AddLabel(const QString& text, int left, int top);

    // The TDialogs passed to the constructor must outlive the dialog.
    TDialogs& dialogs_;
};

}  // namespace ui
