/*
 * Turns the SVG pictures built into the library into icons and pixmaps. Each request loads the
 * named SVG into a renderer and paints it onto transparent square pixmaps of the wanted sizes.
 */
#include "ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library must be registered by hand.
static void RegisterPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace ui {

namespace {

QPixmap Render(QSvgRenderer& renderer, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

QSvgRenderer& RendererOf(const QString& name, QSvgRenderer& renderer) {
    // The static local registers the resources once, on the first load, before any :/pictures path
    // is read.
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
    renderer.load(QStringLiteral(":/pictures/%1.svg").arg(name));
    return renderer;
}

}  // namespace

QFont ProgramFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

QIcon Picture(const QString& name) {
    QSvgRenderer renderer;
    RendererOf(name, renderer);
    QIcon icon;
    // One pixmap per size, so the icon can pick the closest for each place it is drawn.
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(Render(renderer, size));
    return icon;
}

QIcon ProgramIcon() {
    return Picture(QStringLiteral("rivuva"));
}

QPixmap ProgramEmblem(int size) {
    QSvgRenderer renderer;
    return Render(RendererOf(QStringLiteral("rivuva"), renderer), size);
}

}  // namespace ui
