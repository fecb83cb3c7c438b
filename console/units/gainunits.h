// The gain units of the whole system and the exact conversions between them.
//
//   linear gain  amplitude factor, 24 fraction bits: 16777216 is unity (0 dB);
//                what the driver's gain operations take and return.
//   dB gain      whole decibels shown to the user; -128 is the floor.
//   fader value  the faders' travel scale, 1000 x 2^(dB/20), 100..1000.
//   position     y of the thumb's top edge: travelTop at 1000, travelBottom
//                at 100.
//
// Every real-to-integer conversion truncates toward zero; none rounds. The
// truncation points decide the numbers the user sees and the hardware gets:
// a drag to the bottom shows -66 but sends the linear gain of -66.44 dB
// (7994), while the End key sends that of exactly -66 dB (8408).
#pragma once

#include <cstdint>

namespace gain {

inline constexpr int32_t kUnity = 16777216;  // 0 dB
inline constexpr int32_t kFloorDb = -128;
inline constexpr int32_t kMinValue = 100;
inline constexpr int32_t kMaxValue = 1000;

// The unit-to-unit conversions, each on its own.
int32_t DbToLinear(int32_t db);
int32_t LinearToDb(int32_t linear);
int32_t DbToValue(int32_t db);
int32_t ValueToDb(int32_t value);
int32_t ValueToPosition(int32_t value, int32_t travelTop, int32_t travelBottom);
int32_t PositionToValue(int32_t position, int32_t travelTop, int32_t travelBottom);

// The same conversions without truncation, for callers that carry
// fractions of a decibel or of the fader's scale (the remote control).
// Decibels never go below the floor; a value never below kMinValue.
double ExactDbOfLinear(int32_t linear);
double ExactValueOfDb(double db);
double ExactDbOfValue(double value);
// The linear gain of `db`, truncated as every conversion here is.
int32_t LinearOfDb(double db);

// Where a gang partner's fader goes when its leader's value moves from
// `from` to `to`: the same step in fader value, within kMinValue..kMaxValue.
// The pair's offset is kept until the partner meets its limit.
double PartnerValue(double partner, double from, double to);

// One fader's four coordinates, always kept consistent by one of the four
// mappings below (each named after its source).
struct FaderState {
    int32_t gainDb = 0;
    int32_t gainLinear = kUnity;
    int32_t value = kMaxValue;
    int32_t position = 0;
};

struct Travel {
    int32_t top = 0;
    int32_t bottom = 0;
};

// From dB: linear, value and (from the untruncated value) position.
FaderState MapGainDB(int32_t gainDb, Travel travel);
// From linear: dB, then value and position from the whole dB. Not limited
// upward: a gain above unity gives a positive dB, a value above 1000 and a
// position above the top of the travel.
FaderState MapGainLinear(int32_t gainLinear, Travel travel);
// From position: value, then dB and linear from the untruncated value.
FaderState MapPosition(int32_t position, Travel travel);
// From value: position, dB and (from the untruncated dB) linear.
FaderState MapValue(int32_t value, Travel travel);

}  // namespace gain
