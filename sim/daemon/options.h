// The coralsim command line: serve interfaces, or talk to a running
// simulator with `ctl`.
#pragma once

#include <string>
#include <vector>

#include "sim/interface.h"

namespace coralsim::daemon {

struct Options {
    bool help = false;
    bool version = false;
    bool foreground = false;
    std::string dir;       // endpoint directory; empty: the client's default
    std::string stateDir;  // flash files; empty: the XDG default
    std::vector<Model> models;
    std::vector<std::string> ctl;  // the command after `ctl`, when given
    bool isCtl = false;
};

// False with `error` set on a command line that cannot be used.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// $XDG_STATE_HOME/coralsim, else ~/.local/state/coralsim; empty when
// neither variable is set.
std::string DefaultStateDirectory();

// The name of the interface for the `index`-th --model (from 0): two-digit
// position then model, so the endpoints sort in command-line order.
std::string InterfaceName(size_t index, Model model);

extern const char* const kUsage;

}  // namespace coralsim::daemon
