/*
 * Implements the conversions between linear gain, decibels, fader value and thumb position.
 * Private helpers compute in doubles; the public functions compose them and pass each integer
 * result through Trunc. Decibels are floored at kFloorDb and values at kMinValue. Each Map
 * function starts from one coordinate and derives the others in a fixed order, so which
 * intermediate gets truncated depends on the source.
 */
#include "console/units/gainunits.h"

#include <algorithm>
#include <cmath>

namespace gain {
namespace {

// The two factors between decibels and the fader's power-of-two scale,
// computed once.
const double kDbPerOctaveDecade = 20.0 / std::log10(2.0);  // 66.43856189774725
const double kOctaveDecadePerDb = std::log10(2.0) / 20.0;  // 0.01505149978319906

// Truncation toward zero, kept inside the 32-bit range so that no input
// can make the conversion undefined.
int32_t Trunc(double x) {
    // NaN gives 0, and values at or past either 32-bit limit give that limit, so the cast below
    // always gets a value in range.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(std::trunc(x));
}

double FloorDb(double d) { return d < kFloorDb ? kFloorDb : d; }

// 0 dB gives kUnity; -6 dB gives about 8408526.5, which the callers truncate.
double LinearFromDbExact(double d) { return std::pow(10.0, d * 0.05) * kUnity; }

double ValueFromDbExact(double db) {
    // Scaling by log10(2) / 20 makes the value 1000 x 2^(db/20): -20 dB gives 500, and anything
    // below about -66.44 dB is held at kMinValue.
    const double v = 1000.0 * std::pow(10.0, db * kOctaveDecadePerDb);
    return v < kMinValue ? kMinValue : v;
}

// Decibels of a fader value (20 x log2(v / 1000)), -128 for v <= 0.
double DbFromValueExact(double v) {
    const double ratio = v * 0.001;
    // Value 500 gives ratio 0.5, and log10(0.5) = -0.30103 times 66.4386 gives -20 dB.
    return FloorDb(ratio > 0 ? kDbPerOctaveDecade * std::log10(ratio) : kFloorDb);
}

double DbFromLinearExact(int32_t linear) {
    const double x = linear * (1.0 / kUnity);
    // A linear gain of zero or less gives the floor instead of taking the log of a non-positive
    // number.
    return FloorDb(x > 0 ? 20.0 * std::log10(x) : kFloorDb);
}

int32_t PositionFromValueExact(double v, Travel t) {
    // The result is one minus the value's fraction of 100..1000, times the travel's height: with
    // travel 50..500, value 550 gives (1 - 0.5) x 450 = 225.
    return Trunc((1.0 - (v - kMinValue) / (kMaxValue - kMinValue)) * (t.bottom - t.top));
}

// A track no taller than its thumb has no travel: the thumb stays at the top.
double ValueFromPositionExact(int32_t position, Travel t) {
    if (t.bottom <= t.top) return kMaxValue;
    // With travel 50..500, position 275 gives 100 + 900 x 225 / 450 = 550.
    return kMinValue + static_cast<double>(kMaxValue - kMinValue) * (t.bottom - position) /
                           (t.bottom - t.top);
}

}  // namespace

double ExactDbOfLinear(int32_t linear) { return DbFromLinearExact(linear); }
double ExactValueOfDb(double db) { return ValueFromDbExact(db); }
double ExactDbOfValue(double value) { return DbFromValueExact(value); }
int32_t LinearOfDb(double db) { return Trunc(LinearFromDbExact(db)); }

double PartnerValue(double partner, double from, double to) {
    const double moved = partner + (to - from);
    // NaN, as from infinite inputs, becomes kMinValue because std::clamp would pass NaN through. A
    // partner at 700 whose leader moves from 400 to 900 goes to 1200, clamped to 1000.
    if (std::isnan(moved)) return kMinValue;
    return std::clamp(moved, double(kMinValue), double(kMaxValue));
}

int32_t DbToLinear(int32_t db) { return Trunc(LinearFromDbExact(db)); }
int32_t LinearToDb(int32_t linear) { return Trunc(DbFromLinearExact(linear)); }
int32_t DbToValue(int32_t db) { return Trunc(ValueFromDbExact(db)); }
int32_t ValueToDb(int32_t value) { return Trunc(DbFromValueExact(value)); }

int32_t ValueToPosition(int32_t value, int32_t travelTop, int32_t travelBottom) {
    return PositionFromValueExact(value, {travelTop, travelBottom});
}

int32_t PositionToValue(int32_t position, int32_t travelTop, int32_t travelBottom) {
    return Trunc(ValueFromPositionExact(position, {travelTop, travelBottom}));
}

FaderState MapGainDB(int32_t gainDb, Travel travel) {
    const double v = ValueFromDbExact(gainDb);
    // The position comes from the untruncated value, so it can differ from the position the stored
    // value would give.
    return {gainDb, DbToLinear(gainDb), Trunc(v), PositionFromValueExact(v, travel)};
}

FaderState MapGainLinear(int32_t gainLinear, Travel travel) {
    // The dB is truncated first: a gain of -6.5 dB gives -6, and the value and position then
    // follow -6 dB, not the gain itself.
    const int32_t db = LinearToDb(gainLinear);
    const int32_t value = Trunc(ValueFromDbExact(db));
    return {db, gainLinear, value, PositionFromValueExact(value, travel)};
}

FaderState MapPosition(int32_t position, Travel travel) {
    const double v = ValueFromPositionExact(position, travel);
    const double d = DbFromValueExact(v);
    return {Trunc(d), Trunc(LinearFromDbExact(d)), Trunc(v), position};
}

FaderState MapValue(int32_t value, Travel travel) {
    const double d = DbFromValueExact(value);
    // The linear gain comes from the untruncated dB, so it can differ from DbToLinear of the
    // stored gainDb.
    return {Trunc(d), Trunc(LinearFromDbExact(d)), value, PositionFromValueExact(value, travel)};
}

}  // namespace gain
