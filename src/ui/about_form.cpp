/*
 * Builds the About dialog in code at fixed pixel positions: an emblem, the title, version and
 * notice labels, two link labels and a Close button. Both links act through the TDialogs given to
 * the constructor, which is held by reference. Every time the dialog shows, it is centred over its
 * parent and focus goes back to Close.
 */
#include "ui/about_form.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialogs.h"
#include "ui/pictures.h"
#include "ui/texts.h"
#include "ui/url_label.h"

namespace ui {

TfrmAbout::TfrmAbout(TDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    setFont(ProgramFont());
    // The fixed size matches the hard-coded child positions below.
    setFixedSize(356, 171);

    Image1 = new QLabel(this);
    Image1->setGeometry(16, 18, 32, 31);
    Image1->setPixmap(ProgramEmblem(32));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    RzLabel4 = AddLabel(kApplicationTitle, 68, 18);
    QFont bold = RzLabel4->font();
    bold.setBold(true);
    RzLabel4->setFont(bold);
    // The label is sized again after the bold font is set, because bold text is wider.
    RzLabel4->adjustSize();
    RzLabel5 = AddLabel(kVersionText, 68, 35);
    RzLabel6 = AddLabel(tr("Freeware. Copyright (C) Tessly."), 68, 52);
    RzLabel7 = AddLabel(tr("WebSite:"), 16, 87);
    RzURLLabel1 = new TUrlLabel(kWebsiteAddress, dialogs_, this);
    RzURLLabel1->move(72, 87);
    RzURLLabel1->adjustSize();
    RzLabel8 = AddLabel(tr("E-mail:"), 16, 107);
    RzURLLabel2 = new TUrlLabel(kSupportAddress, dialogs_, this);
    RzURLLabel2->move(72, 106);
    RzURLLabel2->adjustSize();

    RzButton1 = new QPushButton(tr("Close"), this);
    RzButton1->setGeometry(266, 138, 80, 25);
    // As the default button, Close is pressed by Enter.
    RzButton1->setDefault(true);
    RzButton1->setFocus();

    connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzURLLabel1, &TUrlLabel::clicked, this, &TfrmAbout::RzURLLabel1Click);
    connect(RzURLLabel2, &TUrlLabel::clicked, this, &TfrmAbout::RzURLLabel2Click);
}

QLabel* TfrmAbout::AddLabel(const QString& text, int left, int top) {
    auto* label = new QLabel(text, this);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void TfrmAbout::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        // The frame geometry includes the title bar, so the whole window, not only its client
        // area, is centred on the parent's frame.
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    // Focus is set again on each show, since the dialog can be shown many times.
    RzButton1->setFocus();
    QDialog::showEvent(event);
}

void TfrmAbout::RzURLLabel1Click() {
    OpenWebsite(dialogs_);
}

void TfrmAbout::RzURLLabel2Click() {
    OpenMailLink(dialogs_, QStringLiteral("mailto:") + kSupportAddress);
}

}  // namespace ui
