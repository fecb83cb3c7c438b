/*
 * Converts between pointer position, pan value, knob frame and caption, each clamped to its own
 * range.
 */
#include "console/units/panmath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pan {

PointerPan FromPointer(int32_t width, int32_t height, int32_t x, int32_t y) {
    const int32_t u = width / 2 - x;   // > 0: pointer left of the centre
    const int32_t v = height / 2 - y;  // > 0: pointer above it
    double angle;
    if (u == 0) {
        angle = v > 0 ? 180.0 : 0.0;
    } else {
        angle = std::atan(static_cast<double>(v) / u) * 180.0 / std::numbers::pi;
        angle += u > 0 ? 90.0 : 270.0;
    }
    angle = std::clamp(angle - kArcStart, 0.0, kArc);
    // E.g. a pointer straight above the centre gives 180 - 37.5 = 142.5 degrees, and 142.5 * 255 /
    // 285 = 127.5 truncates to the centre, 127.
    return {angle, static_cast<int32_t>(std::trunc(angle * kRight / kArc))};
}

int32_t FrameOf(int32_t value) { return std::clamp((2 * value) / 13, 0, kFrames - 1); }

std::string Caption(int32_t value) {
    // Four values per step: 127 and 128 both give "center", 132 gives "R 1", 0 gives "L 31" and
    // 255 gives "R 31".
    int32_t n = value / 4 - 31;
    if (n > 0) --n;
    if (n == 0) return "center";
    return (n < 0 ? "L " : "R ") + std::to_string(n < 0 ? -n : n);
}

int32_t Limit(int32_t value) { return std::clamp(value, kLeft, kRight); }

}  // namespace pan
