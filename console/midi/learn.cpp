/*
 * Turns raw MIDI messages into control descriptions and values. Learner collects the messages that
 * follow the start of a learn, and Classify tells from them the kind and, for an encoder, the
 * encoding. Reader turns later messages into Values for a list of controls, keeping per-channel
 * state that Remember updates only after every control has read the message. Feedback builds the
 * outgoing messages that put a place back on a control, and Text and Parse turn a Control into one
 * line of text and back.
 */
#include "console/midi/learn.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace midi::learn {

namespace {

// Controller numbers for NRPN parameter select (MSB, LSB), data entry (MSB, LSB) and data
// increment and decrement.
constexpr uint8_t kNrpnMsb = 99, kNrpnLsb = 98, kDataMsb = 6, kDataLsb = 38, kIncrement = 96,
                  kDecrement = 97;

// Worked steps: TwosComplement 1 is +1 and 127 is -1; SignBit 65 is -1; Offset64 65 is +1 and 63
// is -1. A value meaning no movement gives 0.
int StepsOf(Encoding encoding, uint8_t v) {
    switch (encoding) {
        case Encoding::TwosComplement: return v < 64 ? v : v - 128;
        case Encoding::SignBit: return (v & 0x40) ? -(v & 0x3F) : (v & 0x3F);
        case Encoding::Offset64: return int(v) - 64;
    }
    return 0;
}

bool IsNrpnController(uint8_t cc) {
    return cc == kNrpnMsb || cc == kNrpnLsb || cc == kDataMsb || cc == kDataLsb ||
           cc == kIncrement || cc == kDecrement;
}

}  // namespace

// Channel and number must match; the two note kinds read the same messages, as do Cc7 and
// Relative, while Cc14 and Nrpn match only themselves.
bool Control::SameSource(const Control& o) const {
    const auto notes = [](Kind k) { return k == Kind::NoteToggle || k == Kind::NoteMomentary; };
    const auto ccs = [](Kind k) { return k == Kind::Cc7 || k == Kind::Relative; };
    if (channel != o.channel || number != o.number) return false;
    return kind == o.kind || (notes(kind) && notes(o.kind)) || (ccs(kind) && ccs(o.kind));
}

std::string Text(const Control& c) {
    // Both tables are indexed by enum value, so their order must follow the enums' declarations.
    static const char* const kKinds[] = {"cc7", "cc14", "nrpn", "rel", "toggle", "momentary"};
    static const char* const kEncodings[] = {"twos", "sign", "offset"};
    // The channel is written 1-based: channel 0, controller 7 gives "cc7 1 7".
    std::string text = std::string(kKinds[int(c.kind)]) + " " + std::to_string(c.channel + 1) + " " +
                       std::to_string(c.number);
    if (c.kind == Kind::Relative) text += std::string(" ") + kEncodings[int(c.encoding)];
    return text;
}

std::optional<Control> Parse(const std::string& text) {
    std::istringstream in(text);
    std::string kind, encoding, rest;
    long channel = 0, number = 0;
    if (!(in >> kind >> channel >> number)) return std::nullopt;
    Control c;
    // Cc14 numbers name the MSB controller (0..31); NRPN numbers span 14 bits.
    int limit = 127;
    if (kind == "cc7") c.kind = Kind::Cc7;
    else if (kind == "cc14") c.kind = Kind::Cc14, limit = 31;
    else if (kind == "nrpn") c.kind = Kind::Nrpn, limit = 16383;
    else if (kind == "rel") c.kind = Kind::Relative;
    else if (kind == "toggle") c.kind = Kind::NoteToggle;
    else if (kind == "momentary") c.kind = Kind::NoteMomentary;
    else return std::nullopt;
    // Ranges are checked on the long values before narrowing, so "cc7 17 7" or "cc7 1 200" fails
    // rather than wrapping.
    if (channel < 1 || channel > 16 || number < 0 || number > limit) return std::nullopt;
    c.channel = uint8_t(channel - 1);
    c.number = uint16_t(number);
    if (c.kind == Kind::Relative) {
        if (!(in >> encoding)) return std::nullopt;
        if (encoding == "twos") c.encoding = Encoding::TwosComplement;
        else if (encoding == "sign") c.encoding = Encoding::SignBit;
        else if (encoding == "offset") c.encoding = Encoding::Offset64;
        else return std::nullopt;
    }
    // Any extra word rejects the text, and a relative control without its encoding is rejected
    // above.
    if (in >> rest) return std::nullopt;
    return c;
}

// ---------------------------------------------------------------- learn

bool Learner::Feed(const Message& m) {
    // Once the control is known, further messages change nothing and keep reporting true.
    if (done) return true;
    const uint8_t kind = m.Kind();
    if (kind == kNoteOn && m.NoteOn()) {
        // A note ends learning at once, unless a controller message came first.
        if (started && first.Kind() != kNoteOn) return false;
        first = m;
        channel = m.Channel();
        started = true;
        done = true;
        return true;
    }
    if (kind != kControlChange) return false;
    const uint8_t cc = m.data1;
    // NRPN select controllers are always taken; data entry and increment count as NRPN only after
    // both parameter bytes came, and otherwise fall through as plain controllers.
    if (cc == kNrpnMsb || cc == kNrpnLsb || ((cc == kDataMsb || cc == kDataLsb || cc == kIncrement ||
                                              cc == kDecrement) && nrpnParam[0] >= 0 && nrpnParam[1] >= 0)) {
        // After learning began, an NRPN message is refused unless the first message was an NRPN
        // controller on the same channel.
        if (started && (first.Kind() != kControlChange || !IsNrpnController(first.data1) ||
                        m.Channel() != channel))
            return false;
        if (!started) first = m, channel = m.Channel();
        started = true;
        if (cc == kNrpnMsb) nrpnParam[0] = m.data2;
        else if (cc == kNrpnLsb) nrpnParam[1] = m.data2;
        else nrpnData = true;
        // Learning ends only when data follows the parameter select: 99=0, 98=5, 6=64 finishes
        // with parameter 5.
        done = nrpnData;
        return done;
    }
    if (!started) {
        first = m;
        channel = m.Channel();
        started = true;
    }
    // A plain controller is refused on another channel, or when learning began with a note or an
    // NRPN controller.
    if (m.Channel() != channel || first.Kind() != kControlChange || IsNrpnController(first.data1))
        return false;
    if (cc == first.data1) {
        values.push_back(m.data2);
    } else if (first.data1 < 32 && cc == first.data1 + 32) {
        sawLsb = true;
    } else {
        return false;
    }
    // After kSettleMessages (6) values of the first controller, the learner decides.
    done = int(values.size()) >= kSettleMessages;
    return done;
}

std::optional<Control> Learner::Finish() const { return Classify(); }

std::optional<Control> Learner::Classify() const {
    if (!started) return std::nullopt;
    Control c;
    c.channel = channel;
    if (first.Kind() == kNoteOn) {
        c.kind = Kind::NoteToggle;
        c.number = first.data1;
        return c;
    }
    if (nrpnParam[0] >= 0 && nrpnParam[1] >= 0 && nrpnData) {
        c.kind = Kind::Nrpn;
        // Parameter bytes 1 and 2 give 1 << 7 | 2 = 130.
        c.number = uint16_t(nrpnParam[0] << 7 | nrpnParam[1]);
        return c;
    }
    // No value of the first controller came (for example only its LSB partner), so nothing can be
    // told.
    if (values.empty()) return std::nullopt;
    c.number = first.data1;
    if (sawLsb && first.data1 < 32) {
        c.kind = Kind::Cc14;
        return c;
    }
    // An absolute control sends a value once per change, never the same
    // one twice in a row; an encoder turned steadily repeats its step.
    bool repeats = false;
    for (size_t i = 1; i < values.size(); ++i) repeats = repeats || values[i] == values[i - 1];
    const auto all = [&](auto in) { return std::all_of(values.begin(), values.end(), in); };
    const auto near = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    c.kind = Kind::Relative;
    // An encoder is considered only when a value repeats or just one came. Values 65, 65, 65 fail
    // Offset64, since all lie in 65..79, and fail TwosComplement, then match SignBit. Values 1, 1,
    // 1 match TwosComplement first. Values 63, 63 match Offset64.
    if (repeats || values.size() == 1) {
        if (all([&](int v) { return near(v, 49, 63) || near(v, 65, 79); }) &&
            !all([&](int v) { return near(v, 65, 79); })) {
            c.encoding = Encoding::Offset64;
            return c;
        }
        if (all([&](int v) { return near(v, 1, 15) || near(v, 113, 127); })) {
            c.encoding = Encoding::TwosComplement;
            return c;
        }
        if (all([&](int v) { return near(v, 1, 15) || near(v, 65, 79); })) {
            c.encoding = Encoding::SignBit;
            return c;
        }
    }
    // Everything else is an absolute 7-bit controller, such as a steady fader sweep that never
    // repeats a value.
    c.kind = Kind::Cc7;
    return c;
}

// ---------------------------------------------------------------- read

void Reader::SetControls(std::vector<Control> c) { controls = std::move(c); }

std::optional<Value> Reader::Read(size_t index, const Message& m) {
    // The member initializer leaves nrpn at 0, so the first Read sets every channel to -1, meaning
    // none chosen.
    if (!nrpnInit) {
        std::fill(std::begin(nrpn), std::end(nrpn), -1);
        nrpnInit = true;
    }
    const Control& c = controls[index];
    const uint8_t ch = m.Channel();
    // System messages (0xF0 and up) carry no channel and are skipped.
    if (m.status >= 0xF0 || ch != c.channel) return std::nullopt;
    const uint8_t kind = m.Kind();
    switch (c.kind) {
        case Kind::NoteToggle:
        case Kind::NoteMomentary:
            if ((kind != kNoteOn && kind != kNoteOff) || m.data1 != c.number) return std::nullopt;
            // A message that is not a note on, such as a note off, reads as a release.
            return Value{m.NoteOn() ? Value::Type::Press : Value::Type::Release};
        case Kind::Cc7:
            if (kind != kControlChange || m.data1 != c.number) return std::nullopt;
            // Data 64 reads as about 0.504.
            return Value{Value::Type::Absolute, m.data2 / 127.0};
        case Kind::Relative: {
            if (kind != kControlChange || m.data1 != c.number) return std::nullopt;
            const int steps = StepsOf(c.encoding, m.data2);
            // A message that means no movement yields no value.
            if (steps == 0) return std::nullopt;
            return Value{Value::Type::Steps, 0, steps};
        }
        case Kind::Cc14: {
            if (kind != kControlChange) return std::nullopt;
            // The arriving byte is joined with the stored other half: MSB 64 with stored LSB 0
            // gives 8192 / 16383, about 0.5.
            int hi = msb[ch][c.number], lo = lsb[ch][c.number];
            if (m.data1 == c.number) hi = m.data2;
            else if (m.data1 == c.number + 32) lo = m.data2;
            else return std::nullopt;
            return Value{Value::Type::Absolute, (hi << 7 | lo) / 16383.0};
        }
        case Kind::Nrpn: {
            // NRPN data counts only when this channel's chosen parameter is the control's.
            if (kind != kControlChange || nrpn[ch] != c.number) return std::nullopt;
            if (m.data1 == kDataMsb) return Value{Value::Type::Absolute, (m.data2 << 7 | dataLsb[ch]) / 16383.0};
            if (m.data1 == kDataLsb) return Value{Value::Type::Absolute, (dataMsb[ch] << 7 | m.data2) / 16383.0};
            // An increment or decrement with data 0 still moves one step.
            if (m.data1 == kIncrement) return Value{Value::Type::Steps, 0, std::max<int>(1, m.data2)};
            if (m.data1 == kDecrement) return Value{Value::Type::Steps, 0, -std::max<int>(1, m.data2)};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Reader::Remember(const Message& m) {
    if (m.Kind() != kControlChange) return;
    const uint8_t ch = m.Channel(), cc = m.data1, v = m.data2;
    // Controllers 0..31 store MSBs; 32..63 store the LSB of controller cc - 32.
    if (cc < 32) msb[ch][cc] = v;
    else if (cc < 64) lsb[ch][cc - 32] = v;
    if (cc == kNrpnMsb) nrpnMsb[ch] = v;
    if (cc == kNrpnLsb) nrpnLsb[ch] = v;
    // The chosen parameter is recomputed after either select byte, using the other's last value.
    if (cc == kNrpnMsb || cc == kNrpnLsb) nrpn[ch] = nrpnMsb[ch] << 7 | nrpnLsb[ch];
    if (cc == 101 || cc == 100) nrpn[ch] = -1;  // an RPN chosen: data is no longer ours
    if (cc == kDataMsb) dataMsb[ch] = v;
    if (cc == kDataLsb) dataLsb[ch] = v;
}

// ---------------------------------------------------------------- feedback

std::vector<std::vector<uint8_t>> Feedback(const Control& c, double travel) {
    // The negated test also maps NaN to 0; values above 1 clamp to 1.
    if (!(travel >= 0)) travel = 0;
    travel = std::min(travel, 1.0);
    const int v7 = int(std::lround(travel * 127));
    const int v14 = int(std::lround(travel * 16383));
    switch (c.kind) {
        case Kind::Cc7:
        // A relative encoder gets its place as an absolute 7-bit value.
        case Kind::Relative: return {ControlChange(c.channel, c.number, v7)};
        case Kind::Cc14:
            // Travel 0.5 gives 8192: MSB 64, LSB 0.
            return {ControlChange(c.channel, c.number, v14 >> 7), ControlChange(c.channel, c.number + 32, v14 & 0x7F)};
        case Kind::Nrpn:
            // The parameter is selected before every data pair.
            return {ControlChange(c.channel, kNrpnMsb, c.number >> 7), ControlChange(c.channel, kNrpnLsb, c.number & 0x7F),
                    ControlChange(c.channel, kDataMsb, v14 >> 7), ControlChange(c.channel, kDataLsb, v14 & 0x7F)};
        case Kind::NoteToggle:
        // A switch shows on with velocity 127 from travel 0.5 up, else 0.
        case Kind::NoteMomentary: return {NoteOn(c.channel, c.number, travel >= 0.5 ? 127 : 0)};
    }
    return {};
}

}  // namespace midi::learn
