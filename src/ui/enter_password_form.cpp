/*
 * Builds a small modal pass-phrase dialog with fixed geometry and Chinese captions, and asks for
 * the text through AskPassword. AskPassword creates the form without a parent, puts focus on the
 * field, runs it with exec, and returns the typed text only when OK accepted it. Cancel and an
 * empty pass-phrase both return an empty string.
 */
#include "ui/enter_password_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

TFrmEnterPassword::TFrmEnterPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FrmEnterPassword"));
    setWindowTitle(QStringLiteral("输入密码"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(203, 70);
    // With no parent, the position is on the screen.
    move(260, 226);

    Label1 = new QLabel(QStringLiteral("密码:"), this);
    Label1->setGeometry(8, 16, 31, 13);
    edPassword = new QLineEdit(this);
    edPassword->setGeometry(56, 11, 137, 21);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setGeometry(16, 40, 75, 25);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setGeometry(120, 40, 75, 25);
    Label1->setBuddy(edPassword);
    setTabOrder(edPassword, btnOk);
    setTabOrder(btnOk, Button2);

    // Enter in the field acts as a click on OK.
    connect(edPassword, &QLineEdit::returnPressed, this, &TFrmEnterPassword::edPasswordKeyPress);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmEnterPassword::edPasswordKeyPress() {
    // click() emits clicked, so acceptance takes the same path as a mouse click.
    btnOk->click();
}

QString AskPassword() {
    TFrmEnterPassword form;
    form.edPassword->setFocus();
    if (form.exec() == QDialog::Accepted) return form.edPassword->text();
    // Reached on cancel, so the caller cannot tell cancel from an empty pass-phrase.
    return QString();
}

}  // namespace ui
