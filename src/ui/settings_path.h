// Where the window finds the settings file that keeps the method choice,
// where an installed program makes one, and how a damaged one is set aside.
#pragma once

#include <QString>
#include <string>

#include "ui/texts.h"

namespace ui {

// The settings file to use now: "options.dat" in programFolder when it
// exists there, else "rivuva/options.dat" in configFolder when that exists,
// else empty. A file next to the executable serves a portable copy and so
// wins; the program never creates one there. Both folders end in "/"; an
// empty configFolder is not searched.
std::string FindSettingsFile(const std::string& programFolder, const std::string& configFolder);

// The settings file an installed program makes at its first changed
// choice: "rivuva/options.dat" in configFolder, whose missing folders are
// made with mode 0700. Empty when configFolder is empty or the folder
// cannot be made.
std::string PrepareNewSettingsFile(const std::string& configFolder);

// Renames the damaged settings file at path to
// "<name>.damaged-<stamp>" beside it, never replacing anything and never
// following a link; aside gets the new path. False with why otherwise.
bool SetDamagedFileAside(const std::string& path, const QString& stamp, std::string& aside,
                         QString& why);

// Texts of the damaged-file question.
inline constexpr TText kStartFreshSettings{
    QT_TRANSLATE_NOOP("Texts", "Set Aside and Start Afresh")};
inline constexpr TText kGoOnWithoutSettings{QT_TRANSLATE_NOOP("Texts", "Go On Without Settings")};
// Why a damaged file stays where it is: "cannot set it aside: REASON".
inline constexpr TText kCannotSetAside{QT_TRANSLATE_NOOP("Texts", "cannot set it aside: ")};
// "The settings file PATH is damaged: ERROR ..." with the two choices.
QString DamagedSettingsText(const QString& path, const QString& error);
// An error of the settings file at start-up or at close, with its path.
QString SettingsErrorText(const QString& path, const QString& error);

}  // namespace ui
