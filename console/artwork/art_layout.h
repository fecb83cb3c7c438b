// Where the console places its controls on the desk, as the artwork needs to
// know it: the slots, boxes and legends of the background must sit exactly
// under the controls the console lays over it. Every figure the model table
// or the per-model window layout carries is read from them; what is kept
// here is only what the console applies on top of those records.
#pragma once

#include <QRect>
#include <QString>

#include <string>

#include "console/shell/modelinfo.h"
#include "console/shell/modeltable.h"

namespace art {

// A control rectangle; left is relative to the owning strip unless noted.
struct Box {
    int left, top, width, height;
    QRect at(int x) const { return QRect(x + left, top, width, height); }
    Box shifted(int dx) const { return Box{left + dx, top, width, height}; }
};

// The record keeps its rectangles as height, left, top, width.
Box boxOf(const ModelRect& r);

// Sizes the console's controls have of their own, not from the record.
inline constexpr int kLabelWidth = 40;  // a channel label is always 40 wide
inline constexpr int kPeakMeterWidth = 10;
inline constexpr int kPeakMeterHeight = 192;
// Playback and master labels sit lower than the record's input label.
inline constexpr int kSectionLabelTop = 182;
// The strips place their fader readouts 9 pixels left of the record's.
inline constexpr int kReadoutShift = -9;
// The master section's left readout is placed 8 pixels left of the record's.
inline constexpr int kMasterReadoutShift = -8;
// Playback strips place their faders 9 pixels left of the record's.
inline constexpr int kPlaybackFaderShift = -9;

// The pipe and bus pair labels keep their own top and size.
inline constexpr int kCaptionTop = 149;
inline constexpr int kCaptionWidth = 105;
inline constexpr int kCaptionHeight = 31;
inline constexpr int kCommandStep = 28;  // load and save sit 28 and 56 below settings
inline constexpr int kLampSize = 10;
inline constexpr int kLampTops[3] = {80, 100, 120};  // solo, MIDI in, MIDI out
inline constexpr int kTinyMeterWidth = 14;
inline constexpr int kTinyMeterHeight = 24;

// One desk: the model's record and its window layout, as the console has
// them once the interface has named itself.
struct DeskModel {
    const ModelInfo& info;
    const ModelLayout& layout;
};

const DeskModel& cb8Desk();
const DeskModel& cb12Desk();

// The control bitmaps (fader, knob, buttons) serve both desks and take the
// size of the controls in the first desk's record; false when the other
// desk's controls differ in size, which one set of bitmaps cannot serve.
const ModelInfo& sharedControls();
bool desksShareControlSizes();

// Left edges where the console's set-up places the two playback strips and
// the master section: after the input strips (and the gap), then after the
// two playback strips plus the master offset.
int playbackLeft(const DeskModel& model);
int masterLeft(const DeskModel& model);

// Controls of an input strip (left relative to the strip's left edge).
struct InputStripBoxes {
    Box label, knob, panReadout, solo, mute, fader, meter, faderReadout;
    Box gang;  // even strips only
};
InputStripBoxes inputStripBoxes(const DeskModel& model);

// Controls of a playback strip (left relative to the strip).
struct PlaybackStripBoxes {
    Box label, mute, fader, faderReadout;
    Box gang;  // left strip only
};
PlaybackStripBoxes playbackStripBoxes(const DeskModel& model);

// Controls of the master section (left relative to the section's x); the
// right bus's controls are one strip pitch further right.
struct MasterBoxes {
    Box label[2], mute[2], fader[2], meter[2], faderReadout[2];
    Box gang;
};
MasterBoxes masterBoxes(const DeskModel& model);

// The settings, load and save buttons, top to bottom, in window coordinates.
QRect commandButton(const DeskModel& model, int k);

// Names of the bus pairs on the tabs, captions and headings.
const char* pairGroup(const DeskModel& model, int pair);  // "ANALOG" / "DIGITAL"
int pairFirstChannel(const DeskModel& model, int pair);   // 1-based, within its group

// The model as printed under the maker's mark: "CORALBEAM 8".
QString markModel(const DeskModel& model);

// A resource name of the layout as the bitmap is stored: the compiled
// resources are looked up by exact name, so they are kept in lower case.
std::string resourceName(const char* layoutName);

}  // namespace art
