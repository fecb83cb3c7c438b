// Which tab of the bus-pair tab bar a press at (x, y) lands on.
#pragma once

#include <cstdint>

#include "console/model/modeltable.h"

namespace tabs {

inline constexpr int32_t kBarHeight = kTabBarHeight;
inline constexpr int32_t kTabRows = 31;  // the tabs occupy rows 0..30

// Width of one tab: 147 pixels with five tabs, 144 with six.
int32_t TabWidth(int32_t tabCount);

// One past the right edge of `tab`: the sixth tab reaches 6 pixels further.
int32_t TabRight(int32_t tabCount, int32_t tab);

// The tab under (x, y), or -1. Tab boundaries belong to no tab; the sixth
// tab reaches 6 pixels further, to x = 869 on the 12-channel bar.
int32_t HitTab(int32_t tabCount, int32_t x, int32_t y);

}  // namespace tabs
