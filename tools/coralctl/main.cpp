// coralctl: the CoralBeam interfaces from the command line, for scripts
// and for a quick look without the console.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "tools/coralctl/commands.h"
#include "tools/coralctl/session.h"

namespace {

void OnInterrupt(int) { coralctl::InterruptRequested().store(true); }

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return coralctl::Run(args, driver::DefaultLink(), std::cout, std::cerr);
}
