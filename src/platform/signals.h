// Stop requests from the terminal or the system (SIGINT, SIGTERM, SIGHUP)
// for command-line front ends. The first one only raises a flag that the
// work polls between chunks, so the file in hand can be left in a known
// state and reported; a second one ends the process at once, as that signal
// would have without a handler.
#pragma once

namespace platform {

// Also ignores SIGXFSZ (IgnoreFileSizeLimitSignal).
void InstallStopSignals();
// A write past the process's file-size limit then fails with EFBIG, which
// is reported for that file, instead of the signal ending the process with
// a file half overwritten under a random name.
void IgnoreFileSizeLimitSignal();
// 0 while no stop signal has arrived, else the first signal's number.
int StopSignal();
// Forgets a received signal (tests).
void ResetStopSignal();

}  // namespace platform
