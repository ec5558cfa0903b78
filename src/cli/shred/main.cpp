#include <iostream>
#include <string>
#include <vector>

#include "cli/shred/shred_cli.h"
#include "platform/signals.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::InstallStopSignals();
    return cli::RunShredCli(args, std::cout, std::cerr, platform::StandardErrorIsTerminal(),
                            platform::StopSignal);
}
