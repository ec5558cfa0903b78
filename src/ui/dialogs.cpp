#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/enter_password_form.h"
#include "ui/texts.h"

namespace ui {

std::optional<QStringList> TQtDialogs::OpenFiles(QWidget* parent) {
    QStringList files = QFileDialog::getOpenFileNames(parent);
    if (files.isEmpty()) return std::nullopt;
    return files;
}

std::optional<QString> TQtDialogs::SelectDirectory(QWidget* parent) {
    QString folder = QFileDialog::getExistingDirectory(parent, kSelectDirectoryTitle, QString(),
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void TQtDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtDialogs::Confirm(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, kConfirmCaption, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TQtDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtDialogs::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::string TQtDialogs::AskPassword() {
    return ui::AskPassword().toUtf8().toStdString();
}

namespace {

void OpenQuietly(TDialogs& dialogs, const QString& target) {
    try {
        dialogs.OpenUrl(QUrl(target));
    } catch (...) {
        // A missing browser or mail program is not worth a message.
    }
}

}  // namespace

void OpenWebsite(TDialogs& dialogs) {
    OpenQuietly(dialogs, kWebsiteAddress);
}

void OpenMailLink(TDialogs& dialogs, const QString& target) {
    OpenQuietly(dialogs, target);
}

}  // namespace ui
