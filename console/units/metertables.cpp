/*
 * Builds, at compile time, two 129-entry tables that turn a whole-dB level into the first lit row
 * of the peak bar and of the tiny bar. Each table is indexed by the level negated, after
 * LimitLevel clamps it to the floor..0. DisplayLevel turns a raw meter word into such a level,
 * which a caller then passes to PeakRow or TinyRow.
 */
#include "console/units/metertables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace meters {
namespace {

constexpr int kEntries = 129;  // -dB = 0 .. 128

// Worked rows: -12 dB gives 72, -13 gives 75, -24 gives 108, -25 gives 110, -31 gives 128, and -32
// and -33 both give 131.
constexpr std::array<int32_t, kEntries> BuildPeak() {
    std::array<int32_t, kEntries> rows{};
    for (int i = 0; i <= 12; ++i) rows[i] = 6 * i;
    // 3 rows per dB, with a 2-row step between -24 and -25 dB.
    for (int i = 13; i <= 24; ++i) rows[i] = 75 + 3 * (i - 13);
    for (int i = 25; i <= 31; ++i) rows[i] = 110 + 3 * (i - 25);
    // 3 rows per 2 dB, with a 4-row step between -41 and -42 dB.
    constexpr int32_t kPairs[] = {131, 134, 137, 140, 143, 147, 150, 153, 156, 159,
                                  162, 165, 168, 171, 174, 177, 180, 183, 186, 189};
    for (int i = 32; i <= 71; ++i) rows[i] = kPairs[(i - 32) / 2];
    for (int i = 72; i < kEntries; ++i) rows[i] = kPeakDark;
    return rows;
}

constexpr std::array<int32_t, kEntries> BuildTiny() {
    struct Band {
        int lastDb;  // -dB up to which this row holds
        int32_t row;
    };
    constexpr Band kBands[] = {{0, 1},   {1, 2},   {3, 3},   {4, 4},   {6, 5},    {8, 6},
                               {9, 7},   {11, 8},  {13, 9},  {15, 10}, {18, 11},  {20, 12},
                               {23, 13}, {26, 14}, {30, 15}, {33, 16}, {38, 17},  {43, 18},
                               {50, 19}, {58, 20}, {71, 21}, {80, 22}, {128, 23}};
    std::array<int32_t, kEntries> rows{};
    int band = 0;
    for (int i = 0; i < kEntries; ++i) {
        while (i > kBands[band].lastDb) ++band;
        rows[i] = kBands[band].row;
    }
    return rows;
}

constexpr std::array<int32_t, kEntries> kPeakRows = BuildPeak();
constexpr std::array<int32_t, kEntries> kTinyRows = BuildTiny();

// 1 / kFullScale, as the level's truncation was settled with.
constexpr double kPerWord = 4.656613428188971e-10;
static_assert(kPerWord * kFullScale > 1.0 - 1e-15 && kPerWord * kFullScale < 1.0 + 1e-15);

}  // namespace

int32_t LimitLevel(int32_t db) { return std::clamp(db, kFloorDb, 0); }
// Negating the clamped level gives the index: 0 for full scale, up to 128 with a -128 floor.
int32_t PeakRow(int32_t db) { return kPeakRows[-LimitLevel(db)]; }
int32_t TinyRow(int32_t db) { return kTinyRows[-LimitLevel(db)]; }

int32_t DisplayLevel(int32_t meterWord) {
    double amplitude = double(meterWord) * kPerWord;
    if (!(amplitude > 0)) amplitude = 1e-6;
    // E.g. a word of half kFullScale gives about -6.02, truncated to -6; a word of 1 gives about
    // -186.6, raised to the floor.
    const auto level = static_cast<int32_t>(20.0 * std::log10(amplitude));  // truncates
    return std::max(level, kFloorDb);
}

}  // namespace meters
