// Who runs the program and where, for the record of a run.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The machine's host name; empty when it cannot be read.
std::string HostName();
// The effective user's login name; empty when the user has no entry.
std::string UserName();
uint32_t UserId();

}  // namespace platform
