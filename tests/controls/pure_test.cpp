// The controls' other numbers: pan, meter rows and tab hits.
#include <Qt>
#include <gtest/gtest.h>

#include "console/units/metertables.h"
#include "console/controls/pankeys.h"
#include "console/units/panmath.h"
#include "console/controls/tabhit.h"

namespace {

// One pointer position on a knob, with the pan value and caption it must give.
struct PointerCase {
    const char* where;
    int x, y;
    int32_t value;
    const char* caption;
};

// A 42 x 42 knob: its centre is (21, 21).
const PointerCase kPointer[] = {
    {"straight above", 21, 0, 127, "center"},
    {"straight left", 0, 21, 46, "L 20"},
    {"straight right", 41, 21, 208, "R 20"},
    {"at the centre", 21, 21, 0, "L 31"},
    {"straight below", 21, 41, 0, "L 31"},
    {"slightly below and right", 22, 31, 255, "R 31"},
    {"slightly below and left", 20, 31, 0, "L 31"},
    {"upper left diagonal", 0, 0, 87, "L 10"},
};

TEST(PanMath, PointerDirectionSetsTheValue) {
    for (const PointerCase& c : kPointer) {
        const pan::PointerPan p = pan::FromPointer(42, 42, c.x, c.y);
        EXPECT_EQ(p.value, c.value) << c.where;
        EXPECT_EQ(pan::Caption(p.value), c.caption) << c.where;
        // Whatever the direction, the angle stays between 0 and 285 degrees.
        EXPECT_GE(p.angle, 0.0) << c.where;
        EXPECT_LE(p.angle, 285.0) << c.where;
    }
}

TEST(PanMath, CaptionBands) {
    struct Row {
        int32_t value;
        const char* caption;
    };
    // Each L and R step covers 4 values, and "center" covers the 8 values 124..131. So L n runs
    // from 124 - 4n to 127 - 4n: L 1 is 120..123 and L 31 is 0..3. R n runs from 128 + 4n to 131 +
    // 4n, which makes R 31 252..255.
    const Row rows[] = {{0, "L 31"},     {3, "L 31"},     {4, "L 30"},     {120, "L 1"},
                        {123, "L 1"},    {124, "center"}, {127, "center"}, {131, "center"},
                        {132, "R 1"},    {135, "R 1"},    {252, "R 31"},   {255, "R 31"}};
    for (const Row& r : rows) EXPECT_EQ(pan::Caption(r.value), r.caption) << r.value;
}

TEST(PanMath, FrameBands) {
    struct Row {
        int32_t value, frame;
    };
    // There are 39 frames, 0 to 38. The middle frame 19 covers 124..129; 0..6 gives frame 0 and
    // 247..255 gives frame 38.
    const Row rows[] = {{0, 0},    {6, 0},    {7, 1},    {123, 18}, {124, 19},
                        {129, 19}, {130, 20}, {246, 37}, {247, 38}, {255, 38}};
    for (const Row& r : rows) EXPECT_EQ(pan::FrameOf(r.value), r.frame) << r.value;
}

TEST(PanMath, KeyTable) {
    struct Row {
        int key;
        int32_t from, to;
    };
    // Up and Right add 4, Down and Left take 4 away, PageUp and PageDown move by 16, Home goes to
    // 255 and End to 0. Other keys change nothing. AfterKey can leave the range, so Limit clamps
    // the result: 254 + 4 gives 255 and 5 - 16 gives 0.
    const Row rows[] = {
        {Qt::Key_Up, 100, 104},     {Qt::Key_Right, 100, 104}, {Qt::Key_Down, 100, 96},
        {Qt::Key_Left, 100, 96},    {Qt::Key_PageUp, 100, 116}, {Qt::Key_PageDown, 100, 84},
        {Qt::Key_Home, 100, 255},   {Qt::Key_End, 100, 0},     {Qt::Key_A, 100, 100},
        {Qt::Key_Up, 254, 255},     {Qt::Key_PageDown, 5, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(pan::Limit(pan::AfterKey(r.from, r.key)), r.to) << r.key << " from " << r.from;
}

TEST(MeterTables, PeakRows) {
    struct Row {
        int32_t db, row;
    };
    // Near the top, one dB is 6 rows (-6 gives 36). The scale then gets coarser, so some
    // neighbouring levels share a row: -32 and -33 both give 131, -70 and -71 both give 189. From
    // -72 down the row is 191, below the last lit row.
    const Row rows[] = {{0, 0},     {-1, 6},     {-6, 36},    {-12, 72},   {-13, 75},
                        {-20, 96},  {-24, 108},  {-25, 110},  {-31, 128},  {-32, 131},
                        {-33, 131}, {-40, 143},  {-41, 143},  {-42, 147},  {-70, 189},
                        {-71, 189}, {-72, 191},  {-128, 191}};
    for (const Row& r : rows) EXPECT_EQ(meters::PeakRow(r.db), r.row) << r.db;
}

TEST(MeterTables, PeakRowsNeverRiseAsTheLevelFalls) {
    // A lower level never gives a higher row, so the bar never grows as the level falls.
    for (int32_t db = 0; db > -128; --db)
        EXPECT_LE(meters::PeakRow(db), meters::PeakRow(db - 1)) << db;
}

TEST(MeterTables, TinyRows) {
    struct Row {
        int32_t db, row;
    };
    // The small meter's rows run from 1 at 0 dB to 23 at the bottom of the scale, and several
    // levels share a row: -59 through -71 all give 21.
    const Row rows[] = {{0, 1},    {-1, 2},   {-2, 3},   {-3, 3},   {-4, 4},   {-6, 5},
                        {-9, 7},   {-13, 9},  {-18, 11}, {-20, 12}, {-21, 13}, {-30, 15},
                        {-33, 16}, {-38, 17}, {-50, 19}, {-58, 20}, {-59, 21}, {-71, 21},
                        {-72, 22}, {-80, 22}, {-81, 23}, {-128, 23}};
    for (const Row& r : rows) EXPECT_EQ(meters::TinyRow(r.db), r.row) << r.db;
}

TEST(MeterTables, LevelsOutsideTheRangeAreLimited) {
    EXPECT_EQ(meters::PeakRow(5), meters::PeakRow(0));
    EXPECT_EQ(meters::PeakRow(-500), meters::PeakRow(-128));
    EXPECT_EQ(meters::TinyRow(3), 1);
    EXPECT_EQ(meters::TinyRow(-1000), 23);
}

struct TabCase {
    int32_t tabCount;
    int x, y;
    int32_t tab;
};

// -1 means no tab. With 5 tabs, x = 147 falls in the gap before tab 1 and y = 31 is below the
// tabs. With 6 tabs, tab 5 runs through x = 869. A point at (720, 10) misses, but (721, 5) is
// inside tab 5.
const TabCase kTabs[] = {
    {5, 100, 10, 0},  {5, 0, 10, -1},   {5, 147, 10, -1}, {5, 148, 10, 1},
    {5, 700, 10, 4},  {5, 740, 10, -1}, {5, 100, 30, 0},  {5, 100, 31, -1},
    {6, 100, 10, 0},  {6, 144, 10, -1}, {6, 145, 10, 1},  {6, 865, 10, 5},
    {6, 869, 10, 5},  {6, 870, 10, -1}, {6, 720, 10, -1}, {6, 721, 5, 5},
};

TEST(TabHit, HitTable) {
    for (const TabCase& c : kTabs)
        EXPECT_EQ(tabs::HitTab(c.tabCount, c.x, c.y), c.tab)
            << c.tabCount << " tabs at " << c.x << "," << c.y;
}

}  // namespace
