// coralctl's commands as one table, and the entry that picks one from the
// command line. Each command is a function over a Session so the same code
// runs against the socket link in the program and an in-process link in
// the tests.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/link/link.h"
#include "tools/coralctl/session.h"

namespace coralctl {

struct Command {
    std::string_view name;
    std::string_view synopsis;  // what follows "coralctl " in the usage line
    std::string_view summary;   // a few words for the list of commands
    std::string_view help;
    int (*run)(Session&, Args);
    // More help, given the words after the command (e.g. one setting's).
    void (*detail)(std::ostream&, Args) = nullptr;
};

std::span<const Command> Commands();
const Command* FindCommand(std::string_view name);

// The whole program minus the process: `args` without the program name.
// Returns the exit code.
int Run(const std::vector<std::string>& args, driver::Link& link, std::ostream& out,
        std::ostream& err);

// The handlers, one group per file.
int RunList(Session&, Args);
int RunCaps(Session&, Args);
int RunInfo(Session&, Args);
int RunMeters(Session&, Args);
int RunGet(Session&, Args);
int RunSet(Session&, Args);
int RunClear(Session&, Args);
int RunFlash(Session&, Args);
// Reads the driver information again and prints it (info, get buffer-size).
int PrintDriverInfo(Session&, CVelk1394&);
void SettingsHelp(std::ostream&, Args);
void FlashHelp(std::ostream&, Args);

}  // namespace coralctl
