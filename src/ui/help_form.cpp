/*
 * Builds the help dialog, a text browser that shows a page compiled into the resources, chosen by
 * the locale's name with a fallback, and lets the main form's help command open one shared
 * instance of it.
 */
#include "ui/help_form.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/texts.h"
#include "ui/wipe_form.h"

// Resources of a static library must be registered by hand.
static void RegisterHelp() {
    Q_INIT_RESOURCE(help);
}

namespace ui {

QString HelpPagePath(const QString& localeName) {
    // A function-local static runs the registration once, on the first call.
    static const bool registered = (RegisterHelp(), true);
    (void)registered;
    const QString own = QStringLiteral(":/help/help.%1.html").arg(localeName);
    // When the locale has no page of its own, the default page is used.
    if (QFile::exists(own)) return own;
    return QStringLiteral(":/help/help.html");
}

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("%1 Help").arg(kApplicationTitle));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    page_ = new QTextBrowser(this);
    page_->setObjectName(QStringLiteral("HelpPage"));
    page_->setOpenExternalLinks(true);
    page_->setAccessibleName(tr("Help"));
    // qrc plus the ":/help/..." path gives a qrc:/help/... URL, so relative links in the page
    // resolve inside the resources.
    page_->setSource(QUrl(QStringLiteral("qrc") + HelpPagePath(QLocale().name())));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(page_);
    column->addWidget(buttons);
    // About forty lines of text, as wide as a page.
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 40);
}

void TfrmWipe::HelpContentsClick() {
    // Created on the first click and kept as a child; later clicks show, raise and focus the same
    // window.
    if (!helpWindow_) helpWindow_ = new THelpWindow(this);
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

}  // namespace ui
