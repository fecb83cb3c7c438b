// The MIDI codecs as tables of bytes in and out: the stream cut into
// messages, the Mackie Control protocol both ways, the numbers a fader and a
// pot carry, and MIDI learn's detection, reading and feedback.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/midi/learn.h"
#include "console/midi/mackie.h"
#include "console/midi/midivalues.h"
#include "console/midi/midiwire.h"
#include "console/units/gainunits.h"

namespace {

using Bytes = std::vector<uint8_t>;
using midi::Message;

// Feeds the whole buffer in one call and collects each message as the parser completes it through
// the callback; when `dropped` is given it receives the parser's Dropped() count after that single
// call.
std::vector<Message> Parse(const Bytes& bytes, uint64_t* dropped = nullptr) {
    midi::Parser parser;
    std::vector<Message> out;
    parser.Feed(bytes.data(), bytes.size(), [&](const Message& m) { out.push_back(m); });
    if (dropped) *dropped = parser.Dropped();
    return out;
}

// Turns each parsed message back into bytes, so the tables can state what the parser kept as plain
// byte lists.
std::vector<Bytes> Encoded(const std::vector<Message>& messages) {
    std::vector<Bytes> out;
    for (const Message& m : messages) out.push_back(midi::Encode(m));
    return out;
}

// ---------------------------------------------------------------- the stream

struct StreamCase {
    const char* name;
    Bytes in;
    std::vector<Bytes> out;
    // The expected Dropped() count: in the table it counts the bytes the parser threw away, e.g.
    // the two leading bytes 0x10 0x20 that come with no status before them.
    uint64_t dropped;
};

TEST(MidiStream, CutsIntoMessages) {
    // Builds F0, kMaxSysEx data bytes and F7, so kMaxSysEx + 2 bytes in all; the table expects
    // exactly that many dropped, so every byte of the too-long exclusive is counted and none is
    // passed on.
    const Bytes longSysEx = [] {
        Bytes b{0xF0};
        b.insert(b.end(), midi::kMaxSysEx, 0x41);
        b.push_back(0xF7);
        return b;
    }();
    // Examples: "message cut by another" drops B0 10 (2 bytes) because 0x90 starts a new message
    // first; "system common clears status" drops F2 10 7F (3 bytes), and running status from 0x90
    // does not carry past it; "truncated at the end" drops nothing, since E0 10 is only
    // incomplete, not discarded.
    const StreamCase cases[] = {
        {"pitch bend", {0xE0, 0x00, 0x40}, {{0xE0, 0x00, 0x40}}, 0},
        {"running status", {0xE1, 0x01, 0x02, 0x03, 0x04}, {{0xE1, 0x01, 0x02}, {0xE1, 0x03, 0x04}}, 0},
        {"one data byte kinds", {0xD0, 0x15, 0x27}, {{0xD0, 0x15}, {0xD0, 0x27}}, 0},
        {"realtime inside a message", {0x90, 0xF8, 0x10, 0xFE, 0x7F}, {{0x90, 0x10, 0x7F}}, 0},
        {"data with no status", {0x10, 0x20, 0x90, 0x10, 0x7F}, {{0x90, 0x10, 0x7F}}, 2},
        {"message cut by another", {0xB0, 0x10, 0x90, 0x11, 0x7F}, {{0x90, 0x11, 0x7F}}, 2},
        {"sysex", {0xF0, 0x00, 0x00, 0x66, 0xF7}, {{0xF0, 0x00, 0x00, 0x66, 0xF7}}, 0},
        {"sysex cut short by a status", {0xF0, 0x01, 0x02, 0x90, 0x10, 0x7F}, {{0x90, 0x10, 0x7F}}, 3},
        {"sysex ends running status", {0x90, 0x10, 0x7F, 0xF0, 0xF7, 0x10, 0x7F}, {{0x90, 0x10, 0x7F}, {0xF0, 0xF7}}, 2},
        {"over-long sysex dropped whole", longSysEx, {}, midi::kMaxSysEx + 2},
        {"after an over-long sysex", [&] { Bytes b = longSysEx; b.insert(b.end(), {0x90, 1, 2}); return b; }(),
         {{0x90, 1, 2}}, midi::kMaxSysEx + 2},
        {"system common clears status", {0x90, 0x10, 0x7F, 0xF2, 0x10, 0x7F}, {{0x90, 0x10, 0x7F}}, 3},
        {"stray end of exclusive", {0xF7, 0xB0, 0x10, 0x01}, {{0xB0, 0x10, 0x01}}, 1},
        {"truncated at the end", {0xE0, 0x10}, {}, 0},
    };
    for (const StreamCase& c : cases) {
        uint64_t dropped = 0;
        // Dropped is checked per case because a parser that silently lost bytes could still
        // produce the right messages.
        EXPECT_EQ(Encoded(Parse(c.in, &dropped)), c.out) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

// Feeding one byte per call must give the same messages as one call with the whole buffer, so the
// parser has to keep its running status and any partial message between Feed calls.
TEST(MidiStream, PiecesMakeTheSameMessagesAsTheWhole) {
    const Bytes bytes{0xE0, 0x7F, 0x7F, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7, 0x90, 0x10, 0x7F};
    const auto whole = Encoded(Parse(bytes));
    midi::Parser parser;
    std::vector<Message> pieces;
    for (uint8_t b : bytes) parser.Feed(&b, 1, [&](const Message& m) { pieces.push_back(m); });
    EXPECT_EQ(Encoded(pieces), whole);
    // The bytes hold four messages: a pitch bend, a second bend (00 00) by running status, one
    // exclusive and one note on.
    EXPECT_EQ(whole.size(), 4u);
}

// ---------------------------------------------------------------- Mackie in

struct DecodeCase {
    const char* name;
    Bytes in;
    midi::mackie::Event::Kind kind;
    // Expected strip (zero-based, 8 for the master), value and note; these are checked only when
    // kind is not None.
    int strip, value, note;
};

TEST(Mackie, DecodesTheSurface) {
    using K = midi::mackie::Event::Kind;
    // Worked values: a fader value is lsb | msb << 7, so E8 00 40 gives 0x40 << 7 = 8192; touch
    // note 0x6A is strip 2 (counting from 0x68); a V-Pot on CC 0x10 + strip keeps its step count
    // in the low bits with 0x40 as the sign, so 0x42 is -2, and 0x40 is zero steps, which decodes
    // to None.
    const DecodeCase cases[] = {
        {"fader 1 top", {0xE0, 0x7F, 0x7F}, K::Fader, 0, 16383, 0},
        {"fader 8 bottom", {0xE7, 0x00, 0x00}, K::Fader, 7, 0, 0},
        {"master fader", {0xE8, 0x00, 0x40}, K::Fader, 8, 8192, 0},
        {"pitch bend past the master", {0xE9, 0x00, 0x40}, K::None, 0, 0, 0},
        {"touch strip 3", {0x90, 0x6A, 0x7F}, K::Touch, 2, 1, 0},
        {"release strip 3", {0x90, 0x6A, 0x00}, K::Touch, 2, 0, 0},
        {"release by note off", {0x80, 0x68, 0x40}, K::Touch, 0, 0, 0},
        {"master touch", {0x90, 0x70, 0x7F}, K::Touch, 8, 1, 0},
        {"mute 1", {0x90, 0x10, 0x7F}, K::Button, 0, 1, 0x10},
        {"F2 up", {0x90, 0x37, 0x00}, K::Button, 0, 0, 0x37},
        {"button on another channel", {0x91, 0x10, 0x7F}, K::None, 0, 0, 0},
        {"V-Pot 2 right 3", {0xB0, 0x11, 0x03}, K::VPot, 1, 3, 0},
        {"V-Pot 8 left 2", {0xB0, 0x17, 0x42}, K::VPot, 7, -2, 0},
        {"V-Pot no steps", {0xB0, 0x11, 0x40}, K::None, 0, 0, 0},
        {"other controller", {0xB0, 0x3C, 0x01}, K::None, 0, 0, 0},
        {"meter from outside", {0xD0, 0x12}, K::None, 0, 0, 0},
    };
    for (const DecodeCase& c : cases) {
        const auto messages = Parse(c.in);
        // Each input must cut into exactly one message before it is decoded, so the parser is
        // exercised here as well.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        const auto e = midi::mackie::Decode(messages[0]);
        EXPECT_EQ(e.kind, c.kind) << c.name;
        if (c.kind == K::None) continue;
        EXPECT_EQ(e.strip, c.strip) << c.name;
        EXPECT_EQ(e.value, c.value) << c.name;
        EXPECT_EQ(e.note, c.note) << c.name;
    }
}

TEST(Mackie, AnswersTheConnectionQueryWithItsSerial) {
    // Header F0 00 00 66 14, then 0x01, seven bytes copied into the reply, four more data bytes,
    // and F7: 18 bytes in all.
    const Bytes query{0xF0, 0, 0, 0x66, 0x14, 0x01, 1, 2, 3, 4, 5, 6, 7, 0x10, 0x20, 0x30, 0x40, 0xF7};
    const auto e = midi::mackie::Decode(Parse(query).at(0));
    ASSERT_EQ(e.kind, midi::mackie::Event::Kind::Connect);
    const Bytes reply = midi::mackie::ConnectionReply(e);
    ASSERT_EQ(reply.size(), query.size());
    // The reply keeps the header and the seven copied bytes but changes 0x01 to 0x02.
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 13), (Bytes{0xF0, 0, 0, 0x66, 0x14, 0x02, 1, 2, 3, 4, 5, 6, 7}));
    // The four bytes after the copied ones are only checked to be MIDI data bytes (below 0x80),
    // not checked for any particular value.
    for (size_t i = 13; i < 17; ++i) EXPECT_LT(reply[i], 0x80) << "a data byte";
    EXPECT_EQ(reply.back(), 0xF7);
    // A query one byte short or long is not one.
    Bytes shortQuery = query;
    // Removing one byte leaves 17, which must decode as None rather than a connection query.
    shortQuery.erase(shortQuery.begin() + 7);
    EXPECT_EQ(midi::mackie::Decode(Parse(shortQuery).at(0)).kind, midi::mackie::Event::Kind::None);
}

// ---------------------------------------------------------------- Mackie out

TEST(Mackie, EncodesWhatTheSurfaceShows) {
    using midi::mackie::RingMode;
    namespace mk = midi::mackie;
    // Each got is built by the encoder while the table is constructed, so every case compares
    // finished bytes.
    const struct {
        const char* name;
        Bytes got, want;
    } cases[] = {
        {"fader 2 top", mk::Fader(1, 16383), {0xE1, 0x7F, 0x7F}},
        {"master middle", mk::Fader(8, 8192), {0xE8, 0x00, 0x40}},
        {"fader past the top", mk::Fader(0, 20000), {0xE0, 0x7F, 0x7F}},
        {"mute 4 lit", mk::Led(0x13, true), {0x90, 0x13, 0x7F}},
        {"solo 1 dark", mk::Led(0x08, false), {0x90, 0x08, 0x00}},
        {"ring 3 centre dot", mk::Ring(2, 6, RingMode::Dot), {0xB0, 0x32, 0x06}},
        {"ring 8 spread, centre lit", mk::Ring(7, 11, RingMode::Spread, true), {0xB0, 0x37, 0x7B}},
        {"meter strip 5 level 12", mk::Meter(4, 12), {0xD0, 0x4C}},
        {"meter past the top", mk::Meter(0, 99), {0xD0, 0x0C}},
        {"lcd strip 2 top", mk::Lcd(7, "Vox"), {0xF0, 0, 0, 0x66, 0x14, 0x12, 7, 'V', 'o', 'x', 0xF7}},
        {"lcd not printable", mk::Lcd(56, "a\x01\xC3"), {0xF0, 0, 0, 0x66, 0x14, 0x12, 56, 'a', ' ', ' ', 0xF7}},
        {"lcd past the end", mk::Lcd(110, "abcd"), {0xF0, 0, 0, 0x66, 0x14, 0x12, 110, 'a', 'b', 0xF7}},
    };
    // Worked ring value: Ring(7, 11, Spread, true) gives 0x7B = 0x40 (centre lit) + 0x30 (spread)
    // + 11; meter strip 4 level 12 gives 4 << 4 | 12 = 0x4C, and level 99 is held to 12; a
    // non-printable LCD byte, 0xC3 included, becomes a space; at offset 110 only two characters
    // are kept.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// ---------------------------------------------------------------- numbers

TEST(MidiValues, TheFaderTravelHasMoreThan1024DistinctGains) {
    std::set<int32_t> gains;
    int32_t last = -1;
    for (int bend = 0; bend <= midi::kBendTop; ++bend) {
        const int32_t linear = midi::LinearOfBend(bend);
        // `last` starts at -1, so the check also holds at bend 0; equal neighbours are allowed,
        // but the gain may never fall as the bend rises.
        EXPECT_GE(linear, last) << "the travel goes one way, at " << bend;
        last = linear;
        gains.insert(linear);
    }
    // Of the 16384 bend positions, at least 1024 must give different gains.
    EXPECT_GE(gains.size(), 1024u);
    EXPECT_EQ(midi::LinearOfBend(0), 0) << "the bottom is off";
    EXPECT_EQ(midi::LinearOfBend(midi::kBendTop), gain::kUnity) << "the top is 0 dB";
}

TEST(MidiValues, AGainComesBackToTheSamePitchBend) {
    for (int bend : {0, 1, 100, 4000, 8192, 12000, 16382, 16383}) {
        const int32_t linear = midi::LinearOfBend(bend);
        // A round trip through gain may land one step away from the bend, because several bends
        // can share one gain.
        EXPECT_NEAR(midi::BendOfLinear(linear), bend, 1) << bend;
    }
    // Gains above unity give kBendTop instead of a bend beyond 14 bits.
    EXPECT_EQ(midi::BendOfLinear(gain::kUnity * 2), midi::kBendTop) << "above the top shows the top";
}

TEST(MidiValues, PanRingAndTexts) {
    const struct {
        int32_t pan;
        int ring;
        const char* text;
    } cases[] = {{0, 1, "L100"}, {127, 6, "<C>"}, {255, 11, "R100"}, {64, 4, "L 50"}, {191, 9, "R 50"}};
    for (const auto& c : cases) {
        EXPECT_EQ(midi::RingOfPan(c.pan), c.ring) << c.pan;
        EXPECT_EQ(midi::PanText(c.pan), c.text) << c.pan;
    }
    // 250 plus three steps would pass 255, so the result is held at 255.
    EXPECT_EQ(midi::PanAfterSteps(250, 3), 255);
    EXPECT_EQ(midi::PanAfterSteps(127, -2), 127 - 2 * midi::kPanStep);
    EXPECT_EQ(midi::GainText(0), "-inf");
    EXPECT_EQ(midi::GainText(gain::kUnity), "0.0");
    // Half of unity is 20·log10(0.5) ≈ -6.02 dB, printed with one decimal as "-6.0".
    EXPECT_EQ(midi::GainText(gain::kUnity / 2), "-6.0");
    EXPECT_EQ(midi::MeterLevel(0), 0);
    // A level near the top of int32 gives meter level 12, the highest.
    EXPECT_EQ(midi::MeterLevel(2147483392), 12);
}

// ---------------------------------------------------------------- learn

Message M(const Bytes& b) { return Parse(b).at(0); }

// Control texts are "<kind> <channel 1..16> <number>": 0xB2 is channel 3; CC 99 = 1 and CC 98 = 2
// make NRPN 1·128 + 2 = 130; 127 read as twos complement is -1, 65 is -1 with the sign bit and +1
// with offset 64.
TEST(Learn, TellsTheControlFromItsMessages) {
    const struct {
        const char* name;
        std::vector<Bytes> in;
        const char* control;  // null: none
    } cases[] = {
        {"a knob", {{0xB0, 7, 10}, {0xB0, 7, 11}, {0xB0, 7, 13}, {0xB0, 7, 14}, {0xB0, 7, 16}, {0xB0, 7, 17}}, "cc7 1 7"},
        {"a 14-bit fader", {{0xB2, 1, 10}, {0xB2, 33, 5}, {0xB2, 1, 11}, {0xB2, 33, 90}}, "cc14 3 1"},
        {"an NRPN", {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 64}, {0xB0, 38, 0}}, "nrpn 1 130"},
        {"twos complement", {{0xB0, 16, 1}, {0xB0, 16, 1}, {0xB0, 16, 2}, {0xB0, 16, 127}}, "rel 1 16 twos"},
        {"sign bit", {{0xB0, 16, 65}, {0xB0, 16, 65}, {0xB0, 16, 66}, {0xB0, 16, 1}}, "rel 1 16 sign"},
        {"offset 64", {{0xB0, 16, 65}, {0xB0, 16, 65}, {0xB0, 16, 63}, {0xB0, 16, 63}}, "rel 1 16 offset"},
        {"a single step up", {{0xB0, 16, 1}}, "rel 1 16 twos"},
        {"a button", {{0x99, 36, 100}}, "toggle 10 36"},
        {"a note off alone", {{0x89, 36, 0}}, nullptr},
        {"another control after the first is left out",
         {{0xB0, 7, 10}, {0xB0, 8, 10}, {0xB0, 7, 12}}, "cc7 1 7"},
        {"nothing", {}, nullptr},
    };
    for (const auto& c : cases) {
        midi::learn::Learner learner;
        // Messages that belong to a control other than the first are ignored; Finish gives nothing
        // when no control was found.
        for (const Bytes& b : c.in) learner.Feed(M(b));
        const auto got = learner.Finish();
        if (!c.control) {
            EXPECT_FALSE(got) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(midi::learn::Text(*got), c.control) << c.name;
    }
}

TEST(Learn, ControlTextsGoBothWays) {
    for (const char* text : {"cc7 1 7", "cc14 16 31", "nrpn 2 16383", "rel 1 16 twos", "rel 3 20 sign",
                             "rel 1 16 offset", "toggle 10 36", "momentary 1 0"}) {
        const auto c = midi::learn::Parse(text);
        ASSERT_TRUE(c) << text;
        EXPECT_EQ(midi::learn::Text(*c), text);
    }
    // Rejected texts: channel 0 or 17, controller 128, cc14 controller 32, NRPN 16384 (over 14
    // bits), relative with no mode or an unknown mode, extra words and an unknown kind.
    for (const char* bad : {"", "cc7", "cc7 0 7", "cc7 17 7", "cc7 1 128", "cc14 1 32", "rel 1 16",
                            "rel 1 16 up", "nrpn 1 16384", "cc7 1 7 extra", "knob 1 1"})
        EXPECT_FALSE(midi::learn::Parse(bad)) << bad;
}

// Reader examples: a cc14 MSB alone gives (0x7F << 7) / 16383 until its LSB on CC 33 completes
// 1.0; NRPN data sent before CC 99/98 select the parameter is ignored, and CC 96 gives one step
// up; offset 64 is zero steps and gives no value; note-on with velocity 0 and note-off both give
// Release.
TEST(Learn, ReadsValuesOfBoundControls) {
    using T = midi::learn::Value::Type;
    const struct {
        const char* name;
        const char* control;
        std::vector<Bytes> in;
        std::vector<midi::learn::Value> out;
    } cases[] = {
        {"cc7", "cc7 1 7", {{0xB0, 7, 127}, {0xB0, 7, 0}, {0xB1, 7, 5}, {0xB0, 8, 5}},
         {{T::Absolute, 1.0}, {T::Absolute, 0.0}}},
        {"cc14 msb then lsb", "cc14 1 1", {{0xB0, 1, 0x7F}, {0xB0, 33, 0x7F}},
         {{T::Absolute, (0x7F << 7) / 16383.0}, {T::Absolute, 1.0}}},
        {"nrpn", "nrpn 1 130", {{0xB0, 6, 64}, {0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 127}, {0xB0, 38, 127}, {0xB0, 96, 0}},
         {{T::Absolute, (127 << 7) / 16383.0}, {T::Absolute, 1.0}, {T::Steps, 0, 1}}},
        {"nrpn of another parameter", "nrpn 1 130", {{0xB0, 99, 1}, {0xB0, 98, 3}, {0xB0, 6, 127}}, {}},
        {"twos complement", "rel 1 16 twos", {{0xB0, 16, 3}, {0xB0, 16, 125}}, {{T::Steps, 0, 3}, {T::Steps, 0, -3}}},
        {"sign bit", "rel 1 16 sign", {{0xB0, 16, 3}, {0xB0, 16, 67}}, {{T::Steps, 0, 3}, {T::Steps, 0, -3}}},
        {"offset", "rel 1 16 offset", {{0xB0, 16, 67}, {0xB0, 16, 61}, {0xB0, 16, 64}},
         {{T::Steps, 0, 3}, {T::Steps, 0, -3}}},
        {"note", "toggle 1 36", {{0x90, 36, 100}, {0x90, 36, 0}, {0x80, 36, 0}, {0x90, 37, 1}},
         {{T::Press}, {T::Release}, {T::Release}}},
    };
    for (const auto& c : cases) {
        midi::learn::Reader reader({*midi::learn::Parse(c.control)});
        std::vector<midi::learn::Value> got;
        // The callback also gets the index of the matched control in the list given to the Reader;
        // with only one control, the test ignores it.
        for (const Bytes& b : c.in) reader.Feed(M(b), [&](size_t, const midi::learn::Value& v) { got.push_back(v); });
        EXPECT_EQ(got, c.out) << c.name;
    }
}

TEST(Learn, FeedbackShowsThePlaceOnTheControl) {
    const struct {
        const char* control;
        double travel;
        std::vector<Bytes> out;
    } cases[] = {
        {"cc7 2 7", 1.0, {{0xB1, 7, 127}}},
        {"rel 1 16 twos", 0.5, {{0xB0, 16, 64}}},
        {"cc14 1 1", 1.0, {{0xB0, 1, 0x7F}, {0xB0, 33, 0x7F}}},
        {"nrpn 1 130", 0.0, {{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 0}, {0xB0, 38, 0}}},
        {"toggle 1 36", 1.0, {{0x90, 36, 127}}},
        {"momentary 1 36", 0.0, {{0x90, 36, 0}}},
        {"cc7 1 7", -5.0, {{0xB0, 7, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(midi::learn::Feedback(*midi::learn::Parse(c.control), c.travel), c.out) << c.control;
}

}  // namespace
