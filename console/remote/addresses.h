// The remote control's address space, one table for every protocol that
// speaks it (OSC datagrams, the browser's JSON over a WebSocket): what an
// address names, the address of a cell, the value an address carries and
// how a value sent to it is applied to the mixer model. Plain C++.
//
// Addresses (numbers 1-based as printed on the desk; gains in dB, at or
// below the fader's bottom the gain is off and reads kOffDb):
//   /input/I/bus/B/gain f   /input/I/bus/B/fader f (0..1 of the travel)
//   /input/I/bus/B/pan f (-1 left .. +1 right)    /input/I/bus/B/mute i
//   /input/I/bus/B/solo i   /pipe/P/gain f  /pipe/P/mute i
//   /bus/B/gain f  /bus/B/mute i    /input/I/name s  /pipe/P/name s
//   /bus/B/name s  /desk/pair i     /desk/connected (asked only)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/units/gainunits.h"

namespace remote {

// What a gain at or below the fader's bottom (off) reads.
inline constexpr float kOffDb = float(gain::kFloorDb);

// What an address names.
struct Target {
    enum class What : uint8_t { Gain, Fader, Pan, Switch, Name, Pair, Connected };
    What what = What::Gain;
    mixer::Cell cell{};
    mixer::NameKind nameKind = mixer::NameKind::Input;
    int index = 0;
    bool operator==(const Target&) const = default;
};

// The value an address carries: a float (gain, fader, pan), an int (a
// switch, the pair, the connection) or a string (a name).
using Value = std::variant<int32_t, float, std::string>;
enum class ValueType : uint8_t { Int, Float, String };
ValueType TypeOf(Target::What what);

// The target of `path` on `model`; false for an unknown address or a
// number outside the model's channels.
bool ParseTarget(const ModelInfo& model, std::string_view path, Target& target);
std::string PathOf(const Target& target);

// The value of `t` as the model holds it (read from the interface when not
// yet known), or from the cell's value `cellValue` when given.
Value ValueOf(mixer::MixerModel& model, const Target& t, const int32_t* cellValue = nullptr);

// Applies `value` to `t` through the model, with the gang rule of the desk:
// a gain moves a ganged partner by the same step of travel, a mute takes
// the partner along. Null when applied; otherwise why not ("out of range",
// "the interface is offline", ...), nothing changed. The value must be of
// TypeOf(t.what); /desk/connected is only asked for. The caller sets the
// origin.
const char* Apply(mixer::MixerModel& model, const Target& t, const Value& value);

// Every target of a whole state, in the order a /sync sends them: for each
// monitor cell its gain, fader, pan, mute and solo; a gain and a mute per
// pipe and bus; the names; the pair and the connection.
std::vector<Target> AllTargets(const ModelInfo& model);
// The targets a change of the model is told at (a monitor gain as both its
// gain and its fader); none for a change the address space does not hold.
std::vector<Target> TargetsOf(const mixer::Change& change);

// The output bus pair `pair` (0-based) as the desk names it: "Analog Out
// 1-2", "Digital Out 1-2".
std::string PairName(const ModelInfo& model, int pair);

// ---- unit conversions of the address space
float DbOfLinear(int32_t linear);
// False for a gain above the desk's top (0 dB) or not a number; at or
// below the fader's bottom the gain is off (0).
bool LinearOfRemoteDb(float db, int32_t& linear);
// The fader value (kMinValue..kMaxValue, with fractions) that shows `linear`.
double ValueOfLinear(int32_t linear);
int32_t LinearOfValue(double value);
float TravelOfLinear(int32_t linear);
// 0 (left) .. 127 (centre) .. 255 (right) as -1 .. 0 .. +1.
float PanOfValue(int32_t pan);
int32_t ValueOfPan(float pan);
// A meter word of the interface in dBFS, kOffDb at silence.
float MeterDb(int32_t word);

}  // namespace remote
