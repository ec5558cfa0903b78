// Application-wide settings made once at start-up, before the main window
// exists.
#pragma once

class QApplication;

namespace ui {

// A hint appears after the pointer has rested this long on a control...
inline constexpr int kHintPauseMs = 2000;
// ...and stays this long.
inline constexpr int kHintDurationMs = 5000;

// Sets the application's name, the hint timing and the program icon.
void ConfigureApplication(QApplication& application);

}  // namespace ui
