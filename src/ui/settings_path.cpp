#include "ui/settings_path.h"

#include "platform/attributes.h"
#include "ui/texts.h"

namespace ui {

std::string FindSettingsFile(const std::string& programFolder, const std::string& configFolder) {
    const std::string beside = programFolder + kOptionsFileName;
    if (platform::FileExists(beside)) return beside;
    if (configFolder.empty()) return std::string();
    const std::string configured = configFolder + kConfigFolderName + "/" + kOptionsFileName;
    if (platform::FileExists(configured)) return configured;
    return std::string();
}

}  // namespace ui
