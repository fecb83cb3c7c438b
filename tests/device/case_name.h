// Parameterised cases print as their name, not as a dump of their bytes.
#pragma once

#include <ostream>

namespace devicetest {
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(os << c.name) {
    return os << c.name;
}
}  // namespace devicetest
