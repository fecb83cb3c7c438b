/*
 * Maps a pan key to a new pan value through a small table.
 */
#include "console/controls/pankeys.h"

#include <Qt>

#include "console/units/panmath.h"

namespace pan {

int32_t AfterKey(int32_t value, int key) {
    struct Step {
        int key;
        int32_t delta;
        bool absolute;
    };
    static constexpr Step kSteps[] = {
        {Qt::Key_Up, 4, false},       {Qt::Key_Right, 4, false}, {Qt::Key_Down, -4, false},
        {Qt::Key_Left, -4, false},    {Qt::Key_PageUp, 16, false}, {Qt::Key_PageDown, -16, false},
        {Qt::Key_Home, kRight, true}, {Qt::Key_End, kLeft, true},
    };
    // Relative keys add their delta to value; Home and End return kRight or kLeft whatever the
    // value; an unlisted key returns value unchanged. Example: 10 with Page Down gives -6, which
    // is not limited here.
    for (const Step& s : kSteps)
        if (s.key == key) return s.absolute ? s.delta : value + s.delta;
    return value;
}

}  // namespace pan
