// The pan knob's numbers: pan value 0 (hard left) .. 255 (hard right), 127
// the centre; the pointer direction that sets it; the frame that shows it;
// the caption under it.
#pragma once

#include <cstdint>
#include <string>

namespace pan {

inline constexpr int32_t kLeft = 0;
inline constexpr int32_t kCentre = 127;
inline constexpr int32_t kRight = 255;
inline constexpr int32_t kFrames = 39;
inline constexpr double kArcStart = 37.5;  // degrees left of straight down
inline constexpr double kArc = 285.0;

struct PointerPan {
    double angle;  // clockwise from straight down, after the offset and limits
    int32_t value;
};

// The value the knob takes when the pointer is at (x, y) of a knob of the
// given size: the direction from the knob's centre (absolute, not relative
// to where the drag began) mapped over the 285-degree arc.
PointerPan FromPointer(int32_t width, int32_t height, int32_t x, int32_t y);

// The frame of the 39-frame strip that shows `value`.
int32_t FrameOf(int32_t value);

// "L n", "center" or "R n".
std::string Caption(int32_t value);

int32_t Limit(int32_t value);

}  // namespace pan
