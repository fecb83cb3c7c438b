// MIDI learn for any controller: what kind of control a few of its messages
// show (a 7-bit controller, a 14-bit pair, an NRPN, a relative encoder in
// one of its three usual encodings, a note), how its later messages read as
// values, and the messages that show a value back on it (LED rings, motor
// faders, lit buttons). Plain C++, bytes in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/midi/midiwire.h"

namespace midi::learn {

enum class Kind : uint8_t {
    Cc7,            // controller `number`, 0..127
    Cc14,           // controllers `number` (MSB, 0..31) and `number` + 32 (LSB)
    Nrpn,           // parameter `number` (0..16383), data entry 6/38, increment 96/97
    Relative,       // controller `number` sending steps
    NoteToggle,     // note `number`: each press flips
    NoteMomentary,  // note `number`: on while held
};

// How a relative encoder writes a step: up by n / down by n.
enum class Encoding : uint8_t {
    TwosComplement,  // n / 128 - n      (1 and 127 for one step)
    SignBit,         // n / 64 + n       (1 and 65)
    Offset64,        // 64 + n / 64 - n  (65 and 63)
};

struct Control {
    Kind kind = Kind::Cc7;
    uint8_t channel = 0;  // 0..15
    uint16_t number = 0;
    Encoding encoding = Encoding::TwosComplement;
    bool operator==(const Control&) const = default;
    // Whether the two read the same messages (encoding and toggle aside).
    bool SameSource(const Control& other) const;
};

// "cc7 1 7", "cc14 1 7", "nrpn 1 1234", "rel 1 16 twos|sign|offset",
// "toggle 1 36", "momentary 1 36" (channels 1-based), and back.
std::string Text(const Control& control);
std::optional<Control> Parse(const std::string& text);

// Watches what a controller sends after learn began, and tells which control
// it is once it has seen enough: a note at once; an NRPN once its data came;
// a controller after kSettleMessages messages of it, or when the caller says
// the movement ended (Finish). Messages of other controls after the first are
// left out.
class Learner {
public:
    static constexpr int kSettleMessages = 6;
    // True once the control is known.
    bool Feed(const Message& message);
    // The control seen so far, as best it can be told; none when nothing
    // usable came.
    std::optional<Control> Finish() const;
    std::optional<Control> Result() const { return done ? Finish() : std::nullopt; }
    // Starts again with nothing seen.
    void Reset() { *this = Learner(); }

private:
    std::optional<Control> Classify() const;
    bool started = false;
    bool done = false;
    Message first;
    std::vector<uint8_t> values;      // of the first controller
    bool sawLsb = false;              // its +32 partner came too
    int nrpnParam[2] = {-1, -1};      // MSB, LSB as they came
    bool nrpnData = false;
    uint8_t channel = 0;
};

// A value read from a control: a place 0..1, a number of steps, or a press.
struct Value {
    enum class Type : uint8_t { Absolute, Steps, Press, Release };
    Type type = Type::Absolute;
    double absolute = 0;
    int steps = 0;
    bool operator==(const Value&) const = default;
};

// Reads messages as values of the controls given, keeping what a control's
// value is made of across messages (a 14-bit pair's MSB, the NRPN chosen on
// each channel).
class Reader {
public:
    explicit Reader(std::vector<Control> controls = {}) : controls(std::move(controls)) {}
    void SetControls(std::vector<Control> c);
    // Calls `sink(index, value)` for each control the message moves.
    template <typename Sink>
    void Feed(const Message& m, Sink&& sink) {
        for (size_t i = 0; i < controls.size(); ++i)
            if (const auto v = Read(i, m)) sink(i, *v);
        Remember(m);
    }

private:
    std::optional<Value> Read(size_t index, const Message& m);
    void Remember(const Message& m);
    std::vector<Control> controls;
    uint8_t msb[16][32] = {};     // last MSB of controllers 0..31
    uint8_t lsb[16][32] = {};     // last LSB of controllers 32..63
    int nrpn[16] = {};            // the parameter chosen, -1 none
    uint8_t nrpnMsb[16] = {}, nrpnLsb[16] = {};
    uint8_t dataMsb[16] = {}, dataLsb[16] = {};
    bool nrpnInit = false;
};

// The messages that show `travel` (0..1) or a switch's state on the control.
// A relative encoder gets the place as its controller's absolute value (the
// LED ring of most encoders takes it so).
std::vector<std::vector<uint8_t>> Feedback(const Control& control, double travel);

}  // namespace midi::learn
