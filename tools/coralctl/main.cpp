// coralctl: the CoralBeam interfaces from the command line, for scripts
// and for a quick look without the console.
#include <iostream>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "tools/coralctl/commands.h"
#include "tools/coralctl/interrupt.h"

int main(int argc, char** argv) {
    coralctl::CatchInterrupt();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return coralctl::Run(args, driver::DefaultLink(), std::cout, std::cerr);
}
