// Version words as the console shows them: major in bits 31-24, minor in
// 23-16, build in 15-8. Bits 7-0 only take part in comparisons.
#pragma once

#include <QString>
#include <cstdint>

namespace settings {

// "major.minor.build" with the minor in two digits, or "major.minor" when
// the build is 0.
QString VersionWordText(uint32_t word);

}  // namespace settings
