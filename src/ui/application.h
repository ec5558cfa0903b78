// Application-wide settings made once at start-up, before the main window
// exists.
#pragma once

class QApplication;
class QObject;

namespace ui {

// A hint appears after the pointer has rested this long on a control...
inline constexpr int kHintPauseMs = 2000;
// ...and stays this long.
inline constexpr int kHintDurationMs = 5000;

// Sets the application's name, the hint timing and the program icon.
void ConfigureApplication(QApplication& application);

// How often a stop signal is looked for.
inline constexpr int kStopSignalPollMs = 100;
// A quit by a signal ends with this plus the signal's number, as a shell
// reports a program the signal ended.
inline constexpr int kExitSignalBase = 128;

// The first SIGINT, SIGTERM or SIGHUP ends the application as if every
// event loop were told to end (QCoreApplication::exit with 128 + the
// signal's number): a run in hand stops at its next chunk and is waited
// for, a question or box that is open goes away unanswered. A second one
// ends the process at once. Watches as long as owner lives.
void QuitOnStopSignals(QObject& owner);

}  // namespace ui
