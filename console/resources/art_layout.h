// Where the console places its controls on the desk, as the artwork needs to
// know it: the slots, boxes and legends of the background must sit exactly
// under the controls the console lays over it.
#pragma once

#include <QRect>

namespace art {

// A control rectangle; left is relative to the owning strip unless noted.
struct Box {
    int left, top, width, height;
    QRect at(int x) const { return QRect(x + left, top, width, height); }
};

// Controls of an input strip (left relative to the strip's left edge).
namespace instrip {
inline constexpr Box kLabel{16, 87, 40, 30};
inline constexpr Box kKnob{16, 130, 42, 42};
inline constexpr Box kPanReadout{17, 176, 40, 15};
inline constexpr Box kSolo{14, 193, 46, 19};
inline constexpr Box kMute{14, 214, 46, 19};
inline constexpr Box kFader{33, 242, 26, 212};
inline constexpr Box kMeter{16, 253, 10, 192};
inline constexpr Box kFaderReadout{31, 467, 13, 15};  // the model's 40, less 9
inline constexpr Box kGang{42, 489, 46, 19};          // even strips only
}  // namespace instrip

// Controls of a playback strip (left relative to the strip).
namespace playstrip {
inline constexpr Box kLabel{16, 182, 40, 30};
inline constexpr Box kMute{14, 214, 46, 19};
inline constexpr Box kFader{24, 242, 26, 212};  // the model's 33, less 9
inline constexpr Box kFaderReadout{31, 467, 13, 15};
inline constexpr Box kGang{42, 489, 46, 19};  // left strip only
}  // namespace playstrip

// Controls of the master section (left relative to the section's x).
namespace master {
inline constexpr Box kLabel[2] = {{16, 182, 40, 30}, {70, 182, 40, 30}};
inline constexpr Box kMute[2] = {{14, 214, 46, 19}, {68, 214, 46, 19}};
inline constexpr Box kFader[2] = {{33, 242, 26, 212}, {87, 242, 26, 212}};
inline constexpr Box kMeter[2] = {{16, 253, 10, 192}, {70, 253, 10, 192}};
inline constexpr Box kFaderReadout[2] = {{32, 467, 13, 15}, {85, 467, 13, 15}};
inline constexpr Box kGang{42, 489, 46, 19};
}  // namespace master

inline constexpr int kStripPitch = 54;
inline constexpr int kDeskHeight = 518;
inline constexpr int kTabBarHeight = 43;
inline constexpr int kTabRows = 31;  // the clickable upper part of the bar
inline constexpr int kCaptionTop = 149;
inline constexpr int kCaptionWidth = 105;
inline constexpr int kCaptionHeight = 31;
inline constexpr int kCommandTop = 52;
inline constexpr int kCommandStep = 28;
inline constexpr int kCommandWidth = 70;
inline constexpr int kCommandHeight = 24;
inline constexpr int kLampSize = 10;
inline constexpr int kLampTops[3] = {80, 100, 120};  // solo, MIDI in, MIDI out
inline constexpr int kTinyMeterTop = 4;
inline constexpr int kTinyMeterWidth = 14;
inline constexpr int kTinyMeterHeight = 24;

// One desk model: everything that differs between the 8- and 12-channel desk.
struct DeskModel {
    int code;
    const char* name;        // model name as the interface reports it
    const char* shortName;   // "8" / "12", used in resource names and the mark
    int width;               // client width
    int analogInputs;
    int inputStrips;
    int tabWidth;
    int tabCount;
    int tabPitch;
    int tinyMeterX[6];
    int playbackX;
    int masterX;
    int pipeCaptionX;
    int busCaptionX;
    int commandX;
    int lampX;
};

const DeskModel& cb8Desk();
const DeskModel& cb12Desk();

// The tab that ends the bar reaches six pixels further than its pitch.
int tabRight(const DeskModel& model, int tab);

// Names of the bus pairs on the tabs, captions and headings.
const char* pairGroup(const DeskModel& model, int pair);  // "ANALOG" / "DIGITAL"
int pairFirstChannel(const DeskModel& model, int pair);   // 1-based, within its group

}  // namespace art
