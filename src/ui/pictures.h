// The program's pictures (drawn for it as SVG, built into the library) and
// the font its windows use.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// Tahoma at 11 pixels; the system's fallback applies when it is absent.
QFont ProgramFont();

// One of the pictures by name ("add-files", "add-folder", "delete-listing",
// "website", "about", "erase-now", "rivuva"), rendered at the usual sizes.
QIcon Picture(const QString& name);
QIcon ProgramIcon();
QPixmap ProgramEmblem(int size);

}  // namespace ui
