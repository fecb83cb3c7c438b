// The meters' level-to-row tables. A level is whole decibels, -128
// (silence) .. 0 (full scale); the row is where the lit part of the bar
// begins, counted from the top.
#pragma once

#include <cstdint>

#include "console/units/gainunits.h"

namespace meters {

inline constexpr int32_t kPeakWidth = 10;
inline constexpr int32_t kPeakHeight = 192;
inline constexpr int32_t kPeakDark = 191;  // never lit: nothing lit
inline constexpr int32_t kTinyWidth = 14;
inline constexpr int32_t kTinyBarWidth = 7;
inline constexpr int32_t kTinyHeight = 24;
// Silence: the gain floor, one for the whole console.
inline constexpr int32_t kFloorDb = gain::kFloorDb;
// The meter word that reads 0 dB: a hair below 2^31, as the hardware's
// peak scaling has it. Every meter of the console reads by it.
inline constexpr double kFullScale = 2147483392.0;

// The level a meter word shows: its signed linear peak scaled by a factor
// a hair above 2^-31 (1/2147483392), 20 log10 of that truncated toward zero,
// a silent or negative word counted as 1e-6 (-120), never below -128.
int32_t DisplayLevel(int32_t meterWord);

// Levels outside -128..0 never come from the meter polling; they are
// brought into that range rather than read past the tables.
int32_t LimitLevel(int32_t db);

// First lit row of the 192-row peak bar (lit down to row 190): 6 rows per
// dB to -12 dB, 3 per dB to -31 dB, 3 per 2 dB to -71 dB, dark below.
int32_t PeakRow(int32_t db);

// First lit row of the 24-row tiny bar (lit down to row 23).
int32_t TinyRow(int32_t db);

}  // namespace meters
