// The two model records and the choices the console makes by model code
// (which the records do not carry).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/model/modelinfo.h"

extern const std::array<ModelInfo, 2> modelTable;

// The first record whose name equals `modelName` byte for byte (whole,
// case-sensitive string), or null: an interface of another model is treated
// as no interface at all.
const ModelInfo* FindModel(const char* modelName);

// Per-model-code constants of the console window. A code that is neither
// model's gets no background, the design client width and the 8-channel
// tab bar.
struct ModelLayout {
    uint32_t modelCode;
    const char* background;  // resource name, null: none
    int32_t windowWidth;     // width constraint, minimum = maximum
    int32_t clientWidth;
    int32_t tabBarWidth;
    int32_t tabCount;
    const char* tabsBitmap;
    int32_t tinyMeterLeft[6];  // x of each small bus meter (top 4)
    int32_t lampLeft;          // solo, MIDI in, MIDI out lamps at y 80, 100, 120
    const char* pipesBitmap;   // playback caption strip
    const char* bussesBitmap;  // master caption strip
    int32_t pipeLabelLeft;
    int32_t busLabelLeft;
};

inline constexpr int32_t kClientHeight = 518;
inline constexpr int32_t kTabBarHeight = 43;
inline constexpr int32_t kTinyMeterTop = 4;

// The layout of `modelCode`; for an unknown code, the 8-channel values with
// no background (callers skip what the code does not decide).
const ModelLayout& LayoutForModel(uint32_t modelCode);
bool IsKnownModelCode(uint32_t modelCode);

// "Analog Out 5", "Digital Out 1": output bus `bus` as the console names it
// to the user (the digital busses follow the analog ones and count from 1);
// `word` "Play" names the playback channel of that number instead.
std::string BusTitle(const ModelInfo& model, int bus, const char* word = "Out");
// "Analog Out 1-2": bus pair `pair` (busses 2 x pair and the next), as its
// tab and the master section's caption show it.
std::string PairTitle(const ModelInfo& model, int pair, const char* word = "Out");
