/*
 * Computes tab edges for five or six tabs and finds the tab under a press by scanning from the
 * left.
 */
#include "console/controls/tabhit.h"

namespace tabs {

int32_t TabWidth(int32_t tabCount) { return tabCount == 5 ? 147 : 144; }

int32_t TabRight(int32_t tabCount, int32_t tab) {
    const int32_t right = TabWidth(tabCount) * (tab + 1);
    return tab == 5 ? right + 6 : right;
}

int32_t HitTab(int32_t tabCount, int32_t x, int32_t y) {
    if (y >= kTabRows) return -1;
    const int32_t w = TabWidth(tabCount);
    for (int32_t i = 0; i < tabCount; ++i) {
        // Both edges are exclusive: with five tabs x = 147 is in no tab, and tab 1 covers
        // 148..293.
        if (w * i < x && x < TabRight(tabCount, i)) return i;
    }
    return -1;
}

}  // namespace tabs
