// The terminal of command-line front ends: whether a standard stream is
// connected to one (progress is drawn only for a person watching), and
// reading a secret without showing it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

bool StandardErrorIsTerminal();

// Writes prompt to the controlling terminal and reads one line from it with
// echo off; the line ends at a newline, which is not kept. False when the
// process has no terminal or the read failed.
bool ReadSecretFromTerminal(const std::string& prompt, std::string& secret);

// Reads the first line (up to a newline, which is not kept, a carriage
// return before it dropped too, or the end) from the open descriptor fd.
// False with error when fd cannot be read.
bool ReadSecretFromDescriptor(int fd, std::string& secret, uint32_t& error);

}  // namespace platform
