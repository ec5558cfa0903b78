/*
 * Decides where the settings file lives and handles a damaged one. FindSettingsFile looks beside
 * the program first, then in the configuration folder, and PrepareNewSettingsFile makes that
 * folder for a first save. SetDamagedFileAside renames a bad file within its own folder, and the
 * two text functions build the messages the window shows about such a file.
 */
#include "ui/settings_path.h"

#include "platform/attributes.h"
#include "platform/errors.h"
#include "platform/replace_file.h"
#include "ui/texts.h"

namespace ui {

std::string FindSettingsFile(const std::string& programFolder, const std::string& configFolder) {
    // Paths are joined by plain concatenation, so both folders must already end in "/".
    const std::string beside = programFolder + kOptionsFileName;
    if (platform::FileExists(beside)) return beside;
    if (configFolder.empty()) return std::string();
    const std::string configured = configFolder + kConfigFolderName + "/" + kOptionsFileName;
    if (platform::FileExists(configured)) return configured;
    return std::string();
}

std::string PrepareNewSettingsFile(const std::string& configFolder) {
    if (configFolder.empty()) return std::string();
    const std::string folder = configFolder + kConfigFolderName;
    uint32_t error = 0;
    // The error code from MakeFolders is dropped; the caller only learns of the failure from the
    // empty path.
    if (!platform::MakeFolders(folder, error)) return std::string();
    return folder + "/" + kOptionsFileName;
}

bool SetDamagedFileAside(const std::string& path, const QString& stamp, std::string& aside,
                         QString& why) {
    uint32_t error = 0;
    // The folder is held once and both the open and the rename go through it by name, so the
    // rename acts on the file that was opened in that folder.
    const platform::FileFolder folder =
        platform::FileFolder::Hold(platform::DirectoryOf(path), error);
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    platform::File file;
    // If the folder cannot be held, file stays unopened and the failure below reports the error
    // left by Hold.
    if (folder.IsHeld()) file = folder.Open(name, platform::FileAccess::kRead, error);
    // e.g. "options.dat" with stamp S becomes "options.dat.damaged-S" in the same folder.
    const std::string newName = name + ".damaged-" + stamp.toStdString();
    if (!file.IsOpen() || !folder.RenameAside(file, name, newName, error)) {
        why = QString::fromStdString(platform::ErrorText(error));
        return false;
    }
    // aside is set only on success; on failure it is left untouched and why holds the error text.
    aside = folder.Path() + newName;
    return true;
}

QString DamagedSettingsText(const QString& path, const QString& error) {
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole path as the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QCoreApplication::translate(
               "Texts",
               "The settings file %1 is damaged:\n%2\n\n"
               "Set it aside (renamed %3.damaged-<date>-<time> beside it) and start "
               "a fresh one, or go on without keeping settings this time?")
        .arg(path, error, name);
}

QString SettingsErrorText(const QString& path, const QString& error) {
    return QCoreApplication::translate("Texts", "The settings file %1 cannot be used:\n%2")
        .arg(path, error);
}

}  // namespace ui
