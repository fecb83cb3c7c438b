/*
 * Converts between mixer values and the numbers a MIDI control carries. A linear gain becomes a
 * dB, then a fader value, normalised over kSpan to a 0..1 travel, which the pitch-bend functions
 * scale to 14 bits. Pan is clamped to 0..255 and mapped to travel, ring positions and text, and a
 * meter word becomes one of twelve levels.
 */
#include "console/midi/midivalues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/units/gainunits.h"
#include "console/units/metertables.h"

namespace midi {

namespace {
constexpr double kSpan = gain::kMaxValue - gain::kMinValue;
}

// Zero or negative gain is the bottom of the travel; values above the scale's top are capped there
// before normalising.
double TravelOfLinear(int32_t linear) {
    if (linear <= 0) return 0;
    const double value = std::min<double>(gain::ExactValueOfDb(gain::ExactDbOfLinear(linear)), gain::kMaxValue);
    return std::clamp((value - gain::kMinValue) / kSpan, 0.0, 1.0);
}

int32_t LinearOfTravel(double travel) {
    // The negated test also sends NaN to 0, along with zero and negative travel.
    if (!(travel > 0)) return 0;
    const double value = gain::kMinValue + std::min(travel, 1.0) * kSpan;
    return gain::LinearOfDb(gain::ExactDbOfValue(value));
}

// For example, travel 0.5 gives lround(8191.5) = 8192.
int BendOfLinear(int32_t linear) { return int(std::lround(TravelOfLinear(linear) * kBendTop)); }

int32_t LinearOfBend(int bend) { return LinearOfTravel(double(std::clamp(bend, 0, kBendTop)) / kBendTop); }

// For example, pan 250 moved two steps gives 258, which is clamped to 255.
int32_t PanAfterSteps(int32_t pan, int steps) {
    return std::clamp(pan + steps * kPanStep, kPanLeft, kPanRight);
}

// The left side maps 0..126 onto 1..6 and the right side 128..255 onto 6..11; for example, pan 64
// gives 1 + lround(2.52) = 4, and pan 255 gives 11.
int RingOfPan(int32_t pan) {
    pan = std::clamp(pan, kPanLeft, kPanRight);
    if (pan == kPanCentre) return 6;
    return pan < kPanCentre ? 1 + int(std::lround(5.0 * pan / kPanCentre))
                            : 6 + int(std::lround(5.0 * (pan - kPanCentre) / (kPanRight - kPanCentre)));
}

// This divides by 255, so the centre, 127, gives about 0.498.
double TravelOfPan(int32_t pan) { return std::clamp(pan, kPanLeft, kPanRight) / double(kPanRight); }

int32_t PanOfTravel(double travel) {
    // NaN and negatives become 0; for example, travel 0.5 gives lround(127.5) = 128.
    if (!(travel >= 0)) travel = 0;
    return int32_t(std::lround(std::min(travel, 1.0) * kPanRight));
}

int MeterLevel(int32_t word) {
    if (word <= 0) return 0;
    // For example, a word at a tenth of full scale is -20 dB, giving floor(40/5) + 1 = 9; -60 dB
    // gives level 1, and anything lower clamps to 0.
    const double db = 20.0 * std::log10(double(word) / meters::kFullScale);
    // One level a 5 dB step from -60 dB up to full scale.
    return std::clamp(int(std::floor((db + 60.0) / 5.0)) + 1, 0, 12);
}

std::string GainText(int32_t linear) {
    // This uses the travel test, so a gain at or below the fader's bottom reads as -inf; the
    // printed dB is floored at -99.9.
    if (TravelOfLinear(linear) <= 0) return "-inf";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", std::max(gain::ExactDbOfLinear(linear), -99.9));
    return text;
}

std::string PanText(int32_t pan) {
    pan = std::clamp(pan, kPanLeft, kPanRight);
    if (pan == kPanCentre) return "<C>";
    char text[16];
    // Percent of the distance from the centre to that side's end; pan 0 gives "L100", and pan 191
    // gives "R 50".
    const int percent = pan < kPanCentre ? int(std::lround(100.0 * (kPanCentre - pan) / kPanCentre))
                                         : int(std::lround(100.0 * (pan - kPanCentre) / (kPanRight - kPanCentre)));
    std::snprintf(text, sizeof text, "%c%3d", pan < kPanCentre ? 'L' : 'R', percent);
    return text;
}

}  // namespace midi
