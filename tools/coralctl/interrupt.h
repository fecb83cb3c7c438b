// Ctrl+C for coralctl's watching commands: instead of ending the program,
// it sets InterruptRequested(), which the loop polls between refreshes and
// then leaves cleanly. SIGINT on POSIX systems, the console's control
// handler on Windows.
#pragma once

namespace coralctl {

// Installs the handler for the rest of the program. True when it is in place.
bool CatchInterrupt();

}  // namespace coralctl
