// The pan knob's key table, in Qt's key codes: the widget's side of the
// pan numbers.
#pragma once

#include <cstdint>

namespace pan {

// The new value for a key, unlimited (pan::Limit brings it into range).
int32_t AfterKey(int32_t value, int key);

}  // namespace pan
