// The model record: everything that differs between the 8-channel and the
// 12-channel interface as far as the desk's strips are concerned (counts,
// switches and the geometry of every control on a strip). The console copies
// one record when its window is set up and only ever reads it.
#pragma once

#include <cstdint>

// A control's rectangle in the order the record keeps it.
struct ModelRect {
    int32_t height;
    int32_t left;
    int32_t top;
    int32_t width;
};

struct ModelPlace {
    int32_t left;
    int32_t top;
};

struct ModelLabelGeometry {
    int32_t height;
    int32_t left;
    int32_t top;
    uint32_t fontColour;  // 0xRRGGBB
};

struct ModelInfo {
    char name[20];  // compared with the capabilities record's model name
    int32_t analogInputs;
    int32_t analogOutputs;
    int32_t digitalInputs;
    int32_t digitalOutputs;
    int32_t inputStripCount;
    int32_t busCount;
    uint8_t perPipeStrips;
    uint8_t pipeStripPan;
    ModelRect muteButton;
    ModelRect gangButton;  // width 0: the model has no gang buttons
    ModelRect fader;
    ModelRect panKnob;
    ModelRect faderReadout;
    ModelRect panReadout;
    ModelRect commandButtons;  // window coordinates; load 28 and save 56 lower
    ModelRect soloButton;
    int32_t stripPitch;
    ModelPlace peakMeter;
    int32_t masterOffset;
    int32_t inputGap;
    ModelLabelGeometry channelLabel;  // the label's width is always 40
    uint8_t busPairMute;
    int32_t masterMeterSpacing;

    bool HasGangButtons() const { return gangButton.width != 0; }
};
