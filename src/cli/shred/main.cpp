#include <iostream>
#include <string>
#include <vector>

#include "cli/shred/shred_cli.h"
#include "erase/erase_row.h"
#include "platform/signals.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    // The streams are used on their own, never mixed with C's stdio: unsynced
    // they read a --files0-from list from standard input in blocks.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    platform::InstallStopSignals();
    return cli::RunShredCli(args, std::cout, std::cerr, platform::StandardErrorIsTerminal(),
                            platform::StopSignal, &std::cin,
                            erasure::TEraseOptions::kJobsFromDevice);
}
