// Where the console places its controls on the desk, as the artwork needs to
// know it: the slots, boxes and legends of the background must sit exactly
// under the controls the console lays over it. Every figure the model table
// or the per-model window layout carries is read from them; what is kept
// here is only what the console applies on top of those records.
#pragma once

#include <QRect>
#include <QString>

#include <string>

#include "console/model/deskgeometry.h"
#include "console/model/modelinfo.h"
#include "console/model/modeltable.h"

namespace art {

// A control rectangle; left is relative to the owning strip unless noted.
struct Box {
    int left, top, width, height;
    QRect at(int x) const { return QRect(x + left, top, width, height); }
    Box shifted(int dx) const { return Box{left + dx, top, width, height}; }
};

// The record keeps its rectangles as height, left, top, width.
Box boxOf(const ModelRect& r);

// The console's own offsets and sizes, as shifts to the right of the
// record's rectangles where they move a control.
using desk::kLabelWidth;
using desk::kPeakMeterWidth;
using desk::kPeakMeterHeight;
using desk::kSectionLabelTop;
inline constexpr int kReadoutShift = -desk::kReadoutShift;
inline constexpr int kMasterReadoutShift = -desk::kMasterReadoutShift[0];
inline constexpr int kPlaybackFaderShift = -desk::kPlaybackFaderShift;
using desk::kCaptionTop;
using desk::kCaptionWidth;
using desk::kCaptionHeight;
using desk::kCommandStep;
using desk::kLampSize;
using desk::kLampTops;
using desk::kTinyMeterWidth;
using desk::kTinyMeterHeight;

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
