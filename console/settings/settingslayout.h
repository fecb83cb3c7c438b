// Where the settings dialog puts its controls, per model. The two dialogs
// are one form; only these figures (and the Digital page) tell them apart.
// Positions are in pixels, relative to the page (or, for the Close button,
// to the dialog) the control sits on.
#pragma once

#include <cstdint>

namespace settings {

struct DriverPageLefts {
    int label1;      // "Audio Buffer Size"
    int label2;      // "Samples:"
    int samples;     // the buffer size as a number
    int minLabel;    // above the slider's left end
    int maxLabel;    // above its right end
    int slider;
};

struct SettingsLayout {
    uint32_t modelCode;
    const char* designCaption;  // replaced by the console when it opens the dialog
    int clientWidth;
    int levelChannels;          // analog inputs = analog outputs
    int levelColumnCount;
    int levelColumns[3];        // lefts of the level group columns
    int levelRows[4];           // tops of the level group rows
    DriverPageLefts driver;
    int clockShift;             // the Clock page's controls, moved right as one
    int aboutCaptionLeft;
    int aboutValueLeft;
    int closeLeft;
    bool hasDigitalPage;        // digital output format (the 8-channel model's S/PDIF pair)
};

// Shared by both forms.
inline constexpr int kClientHeight = 283;
inline constexpr int kPagesHeight = 233;
inline constexpr int kPageFrame = 2;  // the page control's frame on either side of a page
inline constexpr int kCloseTop = 246;
inline constexpr int kCloseWidth = 75;
inline constexpr int kCloseHeight = 25;
inline constexpr int kLevelGroupWidth = 89;
inline constexpr int kLevelGroupHeight = 37;
inline constexpr int kSpeedButtonWidth = 48;
inline constexpr int kSpeedButtonHeight = 18;
inline constexpr int kSpeedButtonPitch = 24;   // rows of rate and clock buttons
inline constexpr int kRateLeft[2] = {17, 73};  // the two rate columns on the 8-channel form
inline constexpr int kRateTop = 56;
inline constexpr int kClockButtonLeft = 157;
inline constexpr int kClockButtonTop = 54;
inline constexpr int kLampSize = 6;
inline constexpr int kLampGap = 6;             // between a lamp and its button
inline constexpr int kClockHeadingTop = 32;
inline constexpr int kSliderWidth = 128;
inline constexpr int kSliderHeight = 33;
inline constexpr int kLogoWidth = 100;
inline constexpr int kLogoHeight = 65;

inline constexpr SettingsLayout kCB8Layout = {
    0xCB8, "CoralBeam 8", 303,
    8, 2, {40, 168, 0}, {8, 56, 104, 156},
    {101, 103, 163, 78, 190, 80},
    0, 60, 184, 218, true,
};

inline constexpr SettingsLayout kCB12Layout = {
    0xCB12, "CoralBeam 12", 329,
    12, 3, {12, 116, 220}, {8, 56, 104, 152},
    {114, 116, 176, 94, 206, 96},
    12, 80, 204, 242, false,
};

}  // namespace settings
