// Where the window finds the settings file that keeps the method choice.
#pragma once

#include <string>

namespace ui {

// The settings file to use now: "options.dat" in programFolder when it
// exists there, else "rivuva/options.dat" in configFolder when that exists,
// else empty. The program never creates either file, so a user opts in by
// making one (rivuva-store FILE create); a file next to the executable
// serves a portable copy and so wins. Both folders end in "/"; an empty
// configFolder is not searched.
std::string FindSettingsFile(const std::string& programFolder, const std::string& configFolder);

}  // namespace ui
