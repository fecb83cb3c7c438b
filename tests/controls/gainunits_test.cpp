/*
 * Checks the gain unit conversions against a reference table, mapping each row from one unit (dB,
 * linear or thumb position) over the standard travel and comparing all four fields of the
 * resulting FaderState. Further tables pin that every real-to-integer step truncates toward zero
 * and that low gains hit the -128 floor. The remaining tests cover linear gain above unity, the
 * whole-dB round trip through linear, and the straight-line relation between position and value.
 */
#include "console/units/gainunits.h"

#include <gtest/gtest.h>

namespace {

using gain::FaderState;
using gain::Travel;

// The standard fader: 212 pixels high with a 20-pixel thumb.
constexpr Travel kTravel{0, 192};

// The unit a row is mapped from; the row's other fields are the expected results.
enum class By { GainDB, GainLinear, Position };

struct ReferenceRow {
    // Rows of the same dB can differ: position 192 gives value 100 and linear 7994, while -66 dB
    // gives value 101 and linear 8408.
    int32_t db, linear, value, position;
    By by;
};

// The reference values of the system's gain units, each computed by the
// mapping that produces it in the fader.
const ReferenceRow kReference[] = {
    {0, 16777216, 1000, 0, By::GainDB},      {-6, 8408526, 812, 40, By::GainDB},
    {-20, 1677721, 500, 106, By::GainDB},    {-40, 167772, 250, 160, By::GainDB},
    {-60, 16777, 124, 186, By::GainDB},      {-66, 8408, 101, 191, By::GainDB},
    {-128, 0, 100, 192, By::GainLinear},     {-66, 7994, 100, 192, By::Position},
    {-17, 2302626, 550, 96, By::Position},
};

// Lets gtest name a failing row by its values.
void PrintTo(const ReferenceRow& r, std::ostream* os) {
    *os << r.db << " dB, linear " << r.linear << ", value " << r.value << ", position " << r.position;
}

class ReferenceTable : public ::testing::TestWithParam<ReferenceRow> {};

TEST_P(ReferenceTable, MappingGivesTheReferenceValues) {
    const ReferenceRow& r = GetParam();
    FaderState s;
    switch (r.by) {
        case By::GainDB: s = gain::MapGainDB(r.db, kTravel); break;
        case By::GainLinear: s = gain::MapGainLinear(r.linear, kTravel); break;
        case By::Position: s = gain::MapPosition(r.position, kTravel); break;
    }
    EXPECT_EQ(s.gainDb, r.db);
    EXPECT_EQ(s.gainLinear, r.linear);
    EXPECT_EQ(s.value, r.value);
    EXPECT_EQ(s.position, r.position);
}

INSTANTIATE_TEST_SUITE_P(GainUnits, ReferenceTable, ::testing::ValuesIn(kReference));

// `convert` is the single conversion a row tests.
struct Truncation {
    const char* what;
    int32_t input;
    int32_t expected;
    int32_t (*convert)(int32_t);
};

void PrintTo(const Truncation& t, std::ostream* os) { *os << t.what; }

// Every real-to-integer step truncates toward zero: -65.9 is -65, -0.01 is 0.
const Truncation kTruncations[] = {
    {"linear of -65.9 dB reads -65", 8508, -65, gain::LinearToDb},
    {"linear of exactly -66 dB reads -66", 8408, -66, gain::LinearToDb},
    {"linear 1 is below the floor", 1, -128, gain::LinearToDb},
    {"linear 0 is the floor", 0, -128, gain::LinearToDb},
    {"negative linear is the floor", -5000, -128, gain::LinearToDb},
    {"linear just under unity reads 0, not -1", 16777215, 0, gain::LinearToDb},
    {"value 999 (-0.009 dB) reads 0", 999, 0, gain::ValueToDb},
    {"value 550 (-17.25 dB) reads -17", 550, -17, gain::ValueToDb},
    {"value 0 is the floor", 0, -128, gain::ValueToDb},
    {"-6 dB is 812.25, value 812", -6, 812, gain::DbToValue},
    {"-67 dB is below the travel, value 100", -67, 100, gain::DbToValue},
    {"-6 dB linear is truncated down", -6, 8408526, gain::DbToLinear},
};

class TruncationTable : public ::testing::TestWithParam<Truncation> {};

TEST_P(TruncationTable, TruncatesTowardZero) {
    const Truncation& t = GetParam();
    EXPECT_EQ(t.convert(t.input), t.expected) << t.what;
}

INSTANTIATE_TEST_SUITE_P(GainUnits, TruncationTable, ::testing::ValuesIn(kTruncations));

// Not clamped to unity: the value rises past 1000 to 1231 and the linear gain comes back
// unchanged.
TEST(GainUnits, LinearGainAboveUnityIsNotLimited) {
    // +6 dB read from the hardware: the thumb sits 49 pixels above the track.
    const FaderState s = gain::MapGainLinear(33554432, kTravel);
    EXPECT_EQ(s.gainDb, 6);
    EXPECT_EQ(s.value, 1231);
    EXPECT_EQ(s.position, -49);
    EXPECT_EQ(s.gainLinear, 33554432);
}

// Every whole dB from the -128 floor to 0 comes back unchanged after conversion to linear and
// back.
TEST(GainUnits, EveryWholeDbSurvivesTheTripThroughLinear) {
    for (int32_t db = -128; db <= 0; ++db)
        EXPECT_EQ(gain::LinearToDb(gain::DbToLinear(db)), db) << db;
}

// Values run from 1000 at position 0 to 100 at 192, 4.6875 a pixel: position 1 gives 995.3,
// truncated to 995, and 191 gives 104.69, truncated to 104. The mapping is checked both ways.
TEST(GainUnits, PositionAndValueAreLinearOverTheTravel) {
    struct Row {
        int32_t position, value;
    };
    const Row rows[] = {{0, 1000}, {192, 100}, {96, 550}, {1, 995}, {191, 104}};
    for (const Row& r : rows) {
        EXPECT_EQ(gain::PositionToValue(r.position, 0, 192), r.value) << r.position;
        EXPECT_EQ(gain::MapValue(r.value, kTravel).position, r.position) << r.value;
    }
}

TEST(GainUnits, MapValueTakesLinearFromTheUntruncatedDb) {
    // Value 100 is -66.44 dB: -66 shown, the linear gain of -66.44 sent.
    const FaderState s = gain::MapValue(100, kTravel);
    EXPECT_EQ(s.gainDb, -66);
    EXPECT_EQ(s.gainLinear, 7994);
    EXPECT_EQ(s.position, 192);
}

// With a zero-length travel, position 0 reads full value and 0 dB.
TEST(GainUnits, TrackWithoutTravelKeepsTheThumbAtTheTop) {
    const FaderState s = gain::MapPosition(0, Travel{0, 0});
    EXPECT_EQ(s.value, 1000);
    EXPECT_EQ(s.gainDb, 0);
}

}  // namespace
