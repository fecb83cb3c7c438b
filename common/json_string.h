// JSON string literals, for every JSON text the simulator and the tools
// write. Standard library only.
#pragma once

#include <string>

namespace json {

// `utf8` as a JSON string literal: in double quotes, with the quote, the
// backslash and the control characters below 0x20 escaped; every other
// byte, UTF-8 sequences included, passes as it is.
std::string Quoted(const std::string& utf8);

}  // namespace json
