// The pass-phrase prompt shown when an enciphered settings file is opened.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class TFrmEnterPassword : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmEnterPassword(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* edPassword;
    QPushButton* btnOk;
    QPushButton* Button2;

  private:
    void edPasswordKeyPress();
};

// Shows the prompt modally; the typed text after OK, empty text otherwise.
QString AskPassword();

}  // namespace ui
