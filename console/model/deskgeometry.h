// Where the console puts its controls beyond what the model record says:
// offsets and sizes the strips, the master section and the window apply on
// top of the record's rectangles, the same on both models. The artwork
// draws its slots, boxes and legends by the same figures, so they live
// here once.
#pragma once

namespace desk {

// Every channel label is 40 pixels wide, whatever the model.
inline constexpr int kLabelWidth = 40;
// Playback and master labels sit lower than the record's input label, where
// the input strips have their pan knobs.
inline constexpr int kSectionLabelTop = 182;
// A strip's fader readout sits 9 pixels left of the record's readout column,
// centred under the fader's thumb.
inline constexpr int kReadoutShift = 9;
// The master section's readouts are not placed alike: the left one 8 pixels
// left of the record's column, the right one 9, as the artwork's boxes lie.
inline constexpr int kMasterReadoutShift[2] = {8, 9};
// A playback fader stands 9 pixels further left in its strip than an input
// fader, where the input strip has its meter.
inline constexpr int kPlaybackFaderShift = 9;
// A bus mute is made at this top; the master section moves it to its place.
inline constexpr int kBusOutMuteTop = 316;

// The pipe and bus pair captions.
inline constexpr int kCaptionTop = 149;
inline constexpr int kCaptionWidth = 105;
inline constexpr int kCaptionHeight = 31;

// The load and save buttons sit 28 and 56 pixels below the settings button.
inline constexpr int kCommandStep = 28;

// The solo, MIDI in and MIDI out lamps beside the command column.
inline constexpr int kLampSize = 10;
inline constexpr int kLampTops[3] = {80, 100, 120};

inline constexpr int kPeakMeterWidth = 10;
inline constexpr int kPeakMeterHeight = 192;
inline constexpr int kTinyMeterWidth = 14;
inline constexpr int kTinyMeterHeight = 24;

}  // namespace desk
