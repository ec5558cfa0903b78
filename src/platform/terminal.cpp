/*
 * Reads a secret line in one of two ways: from the controlling terminal with echo switched off, or
 * from a descriptor the caller gives. Both go through one byte-by-byte reader that drops the line
 * end. The terminal path restores the saved settings before it returns.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"
#include "platform/errors.h"

namespace platform {

namespace {

// Reads byte by byte, so nothing after the line is taken from a shared
// descriptor.
bool ReadLine(int fd, std::string& line, uint32_t& error) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ErrorCodeFromErrno(errno);
            return false;
        }
        // End of input without a newline still succeeds, so an empty descriptor gives an empty
        // secret and true.
        if (n == 0 || c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool ReadSecretFromTerminal(const std::string& prompt, std::string& secret) {
    const Descriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.IsOpen()) return false;
    termios saved{};
    if (::tcgetattr(tty.Get(), &saved) != 0) return false;
    termios quiet = saved;
    // ECHONL is cleared too, so not even the newline shows; ICANON stays on, so the kernel hands
    // over a whole edited line.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= ICANON;
    // TCSAFLUSH discards input typed before the prompt, so earlier keystrokes cannot become part
    // of the secret.
    if (::tcsetattr(tty.Get(), TCSAFLUSH, &quiet) != 0) return false;
    bool ok =
        ::write(tty.Get(), prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size());
    uint32_t error = 0;
    // A failed prompt skips the read, but the saved settings below are still restored.
    ok = ok && ReadLine(tty.Get(), secret, error);
    ::tcsetattr(tty.Get(), TCSAFLUSH, &saved);
    // The Enter the user typed was not shown.
    if (::write(tty.Get(), "\n", 1) != 1) ok = false;
    return ok;
}

bool ReadSecretFromDescriptor(int fd, std::string& secret, uint32_t& error) {
    if (fd < 0) {
        error = kErrorInvalidHandle;
        return false;
    }
    return ReadLine(fd, secret, error);
}

}  // namespace platform
