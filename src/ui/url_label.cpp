/*
 * A clickable label whose text is the address it opens. A left-button release inside the label, or
 * a call to Click, emits clicked and then asks the dialogs object to open the text as a URL. The
 * first successful open switches the label to the visited colour for good.
 */
#include "ui/url_label.h"

#include <QMouseEvent>
#include <QUrl>

#include "ui/dialogs.h"

namespace ui {

TUrlLabel::TUrlLabel(const QString& caption, TDialogs& dialogs, QWidget* parent)
    : QLabel(caption, parent), dialogs_(dialogs) {
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    setFont(linkFont);
    setCursor(Qt::PointingHandCursor);
    // The unvisited colour is the palette's highlight colour at construction.
    SetLinkColor(palette().color(QPalette::Highlight));
}

void TUrlLabel::Click() {
    emit clicked();
    OpenCaption();
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label, as after dragging off it, or with another button is passed on
    // to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Click();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::OpenCaption() {
    bool opened = false;
    try {
        const QUrl url(text());
        // A relative URL, such as a bare mail address without a scheme, is never handed to the
        // dialogs and counts as not opened.
        opened = !url.isRelative() && dialogs_.OpenUrl(url);
    } catch (...) {
        opened = false;
    }
    if (opened && !visited_) {
        visited_ = true;
        SetLinkColor(kVisitedLinkColor);
    }
}

void TUrlLabel::SetLinkColor(const QColor& color) {
    QPalette colors = palette();
    // A label draws its text in the WindowText role, so setting that role recolours the caption.
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

}  // namespace ui
