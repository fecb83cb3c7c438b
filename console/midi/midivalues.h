// The mixer's numbers as a MIDI control carries them: a linear gain as a
// place on the fader's travel (the desk's fader scale, top at 0 dB), a pan
// as a ring position, a meter word as a meter level, and the short texts of
// a scribble strip. Plain C++.
#pragma once

#include <cstdint>
#include <string>

namespace midi {

inline constexpr int kBendTop = 16383;

// 0 (the fader's bottom: off) .. 1 (its top, 0 dB) and back.
double TravelOfLinear(int32_t linear);
int32_t LinearOfTravel(double travel);
// The same over a 14-bit pitch bend.
int BendOfLinear(int32_t linear);
int32_t LinearOfBend(int bend);

// Pan 0 (left) .. 127 (centre) .. 255 (right).
inline constexpr int32_t kPanLeft = 0, kPanCentre = 127, kPanRight = 255;
// What one step of an encoder moves the pan.
inline constexpr int32_t kPanStep = 4;
int32_t PanAfterSteps(int32_t pan, int steps);
// 1 (left) .. 6 (centre) .. 11 (right).
int RingOfPan(int32_t pan);
// -1 .. +1 and 0 .. 1 of the travel.
double TravelOfPan(int32_t pan);
int32_t PanOfTravel(double travel);

// A meter word (a signed linear peak) as 0 (below -60 dB) .. 12 (full scale).
int MeterLevel(int32_t word);

// At most seven characters: "-12.5", "-inf", "L 40", "<C>", "R100".
std::string GainText(int32_t linear);
std::string PanText(int32_t pan);

}  // namespace midi
