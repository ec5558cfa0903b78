// Whether a standard stream is connected to a terminal, for command-line
// front ends that draw progress only for a person watching.
#pragma once

namespace platform {

bool StandardErrorIsTerminal();

}  // namespace platform
