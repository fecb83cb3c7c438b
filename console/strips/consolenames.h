// The console's channel names: what the labels of the input strips start
// with, and the names of the playback channels and output busses by number.
// Each entry holds a whole channel label (21 characters and its zero), so a
// name the user typed, or a session brought back, is never cut.
#pragma once

#include <cstddef>

#include "console/controls/aliasreadout.h"

inline constexpr size_t kNameSlots = 12;  // the most channels a model has

struct ConsoleNames {
    // "IN %d" when the strips are made; the labels keep the real names.
    char inputNames[kNameSlots][kLabelBytes] = {};
    char pipeNames[kNameSlots][kLabelBytes] = {};
    char busNames[kNameSlots][kLabelBytes] = {};
};
