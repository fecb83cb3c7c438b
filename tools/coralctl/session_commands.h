// coralctl session: session files and the flash session from the command
// line, with the console's own record, capture, apply and checks.
#pragma once

#include <ostream>

#include "tools/coralctl/session.h"

namespace coralctl {

int RunSession(Session&, Args);
void SessionHelp(std::ostream&, Args);

}  // namespace coralctl
