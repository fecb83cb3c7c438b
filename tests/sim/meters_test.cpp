// The meter reply follows the mix: fader, mute, solo and pan of a monitor
// send, pipe and bus levels show at the very next poll.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "sim/interface.h"
#include "sim/meters.h"
#include "sim_support.h"

namespace {

using coralsim::Interface;
using coralsim::Model;
using simtest::Send;
namespace op = wire::op;

// kFull is the int32 maximum. Db scales it by the dB value, so -6 dB gives about 0.501 of full
// scale.
constexpr double kFull = 2147483647.0;
double Db(double db) { return kFull * std::pow(10.0, db / 20.0); }
// The factor is taken relative to kUnityGain. The int32 step lets a negative factor travel as its
// two's-complement word.
uint32_t Gain(double factor) { return uint32_t(int32_t(factor * wire::kUnityGain)); }

class SimMetersTest : public ::testing::Test {
public:
    // Input 0 alone at -6 dB full scale; every other input and pipe silent.
    SimMetersTest() {
        // Ten inputs and ten pipes match CB8. -200 dB is treated as silence, reading as zero in
        // the tests below.
        for (int i = 0; i < 10; ++i) iface.SetInputSignal(i, -200);
        for (int i = 0; i < 10; ++i) iface.SetPipeSignal(i, -200);
        iface.SetInputSignal(0, -6);
    }
    // Asks for CB8's meter reply size, with no parameters or data.
    simtest::Reply Poll() {
        return Send(iface, op::kGetMeters, {}, {}, simtest::MeterBytes(Model::CB8));
    }
    // kValues is a byte offset, so dividing by 4 gives the word index. The 10 bus meters come
    // first and the input meters start 10 words later.
    int32_t Output(int bus) { return Poll().Int(wire::meters::kValues / 4 + bus); }
    int32_t Input(int input) { return Poll().Int(wire::meters::kValues / 4 + 10 + input); }
    void Set(const wire::Op& o, std::initializer_list<uint32_t> params) {
        ASSERT_TRUE(Send(iface, o, params).Done());
    }
    Interface iface{Model::CB8, "meters"};
};

// Signals move a little from poll to poll, never above their level.
void ExpectLevel(int32_t value, double expected) {
    // The +1 and -1 allow for rounding. For an expected 0 the accepted range is -1 to 1.
    EXPECT_LE(value, expected + 1);
    EXPECT_GE(value, expected * (1 - coralsim::kMotionDepth) - 1);
}

TEST_F(SimMetersTest, ReplyCarriesStatusWordAndOutputsBeforeInputs) {
    iface.SetInputSignal(9, -20);
    const simtest::Reply reply = Poll();
    ASSERT_TRUE(reply.Done());
    EXPECT_EQ(reply.bytesReturned, wire::MeterReplyBytes(10, 10));
    // At power-on only the lowest clock-present bit is set.
    EXPECT_EQ(reply.Word(wire::meters::kStatusWord / 4) & wire::meters::kClockPresentMask, 1u);
    // Input 9 sits on pair 4, hard right: bus 9 and input meter 9 show it.
    ExpectLevel(reply.Int(16 + 9), Db(-20));
    ExpectLevel(reply.Int(16 + 10 + 9), Db(-20));
    // Bus 8 is the left side of pair 4, and input 9 is panned hard right, so bus 8 stays silent.
    EXPECT_EQ(reply.Int(16 + 8), 0);
}

TEST_F(SimMetersTest, StatusWordShowsTheClocksPresentAndNowAndThenMidi) {
    // The clock-present bits show in every poll. The MIDI bits come and go, so they are collected
    // over 120 polls and each must appear at least once.
    iface.SetClockPresent(0x15);
    uint32_t seen = 0;
    for (int i = 0; i < 120; ++i) {
        const uint32_t status = Poll().Word(wire::meters::kStatusWord / 4);
        EXPECT_EQ(status & wire::meters::kClockPresentMask, 0x15u);
        seen |= status;
    }
    EXPECT_TRUE(seen & wire::meters::kMidiInBit);
    EXPECT_TRUE(seen & wire::meters::kMidiOutBit);
}

TEST_F(SimMetersTest, EachChangeShowsAtTheNextPoll) {
    struct Step {
        const char* name;
        std::function<void(SimMetersTest&)> change;
        double bus0;
        double bus1;
    };
    // Pan 127 of 255 is the angle 127/255 × π/2. The left side takes its cosine and the right its
    // sine.
    const double centreLeft = std::cos(127.0 / 255 * std::numbers::pi / 2);
    const double centreRight = std::sin(127.0 / 255 * std::numbers::pi / 2);
    // The steps build on each other. For example, bus 1 at a quarter gives Db(-6) × 0.5 × 0.25 =
    // Db(-6) × 0.125, because the fader is still at half.
    const Step steps[] = {
        {"power-on: input 0 hard left on pair 0", [](SimMetersTest&) {}, Db(-6), 0},
        {"fader to half",
         [](SimMetersTest& t) { t.Set(op::kSetMonitorGain, {0, 0, Gain(0.5)}); }, Db(-6) * 0.5, 0},
        {"pan to the centre",
         [](SimMetersTest& t) { t.Set(op::kSetMonitorPan, {0, 0, 127}); }, Db(-6) * 0.5 * centreLeft,
         Db(-6) * 0.5 * centreRight},
        {"pan hard right", [](SimMetersTest& t) { t.Set(op::kSetMonitorPan, {0, 0, 255}); }, 0,
         Db(-6) * 0.5},
        {"send muted", [](SimMetersTest& t) { t.Set(op::kSetMonitorMute, {0, 0, 1}); }, 0, 0},
        {"send unmuted", [](SimMetersTest& t) { t.Set(op::kSetMonitorMute, {0, 0, 0}); }, 0,
         Db(-6) * 0.5},
        {"bus 1 at a quarter", [](SimMetersTest& t) { t.Set(op::kSetBusOutGain, {1, Gain(0.25)}); },
         0, Db(-6) * 0.125},
        {"bus 1 muted", [](SimMetersTest& t) { t.Set(op::kSetBusOutMute, {1, 1}); }, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Applies the change, then checks right away: the very next poll must already show the new
        // levels.
        s.change(*this);
        ExpectLevel(Output(0), s.bus0);
        ExpectLevel(Output(1), s.bus1);
        ExpectLevel(Input(0), Db(-6));  // the input meter is before the mix
    }
}

TEST_F(SimMetersTest, SoloLeavesOnlySoloedInputsOnThatPair) {
    iface.SetInputSignal(2, -12);
    // Input 2 reaches bus 2 at power-on. The extra send puts it on bus 0, where it adds to input
    // 0.
    Set(op::kSetMonitorGain, {2, 0, Gain(1)});  // input 2 onto pair 0 as well, hard left
    Set(op::kSetMonitorGain, {2, 2, Gain(1)});
    ExpectLevel(Output(0), Db(-6) + Db(-12));
    iface.SetInputSignal(1, -10);  // odd input: hard right on pair 0
    ExpectLevel(Output(1), Db(-10));
    // A solo on any send of pair 0 silences every unsoloed input on both of that pair's busses.
    Set(op::kSetMonitorSolo, {2, 0, 1});
    ExpectLevel(Output(0), Db(-12));
    EXPECT_EQ(Output(1), 0);  // the solo on the pair silences input 1 on both its busses
    // Pair 1 has no solo of its own: input 2 still reaches it.
    ExpectLevel(Output(2), Db(-12));
    // Soloing input 0 as well brings it back next to input 2.
    Set(op::kSetMonitorSolo, {0, 0, 1});
    ExpectLevel(Output(0), Db(-6) + Db(-12));
    Set(op::kSetMonitorSolo, {2, 0, 0});
    Set(op::kSetMonitorSolo, {0, 0, 0});
    // With both solos cleared, muting input 0's send leaves only input 2 on bus 0.
    Set(op::kSetMonitorMute, {0, 0, 1});
    ExpectLevel(Output(0), Db(-12));
}

// Pipe 5 reaches bus 5 only, and its own gain and mute act on that bus.
TEST_F(SimMetersTest, PipePlaysIntoItsOwnBus) {
    iface.SetInputSignal(0, -200);
    iface.SetPipeSignal(5, -10);
    ExpectLevel(Output(5), Db(-10));
    EXPECT_EQ(Output(4), 0);
    Set(op::kSetPipeOutGain, {5, Gain(0.5)});
    ExpectLevel(Output(5), Db(-10) * 0.5);
    Set(op::kSetPipeOutMute, {5, 1});
    EXPECT_EQ(Output(5), 0);
}

TEST_F(SimMetersTest, LevelsClampAtFullScale) {
    // Ten inputs at 0 dB, each sent at 8 times unity onto bus 0, then a bus gain of 100, add up
    // far past full scale. The meter stops at the int32 maximum.
    for (int i = 0; i < 10; ++i) iface.SetInputSignal(i, 0);
    for (uint32_t i = 0; i < 10; ++i) Set(op::kSetMonitorGain, {i, 0, Gain(8)});
    Set(op::kSetBusOutGain, {0, Gain(100)});
    EXPECT_EQ(Output(0), std::numeric_limits<int32_t>::max());
    // An inverted send still meters as a positive peak.
    for (uint32_t i = 0; i < 10; ++i) Set(op::kSetMonitorGain, {i, 0, Gain(i == 0 ? -0.5 : 0)});
    Set(op::kSetBusOutGain, {0, Gain(1)});
    ExpectLevel(Output(0), kFull * 0.5);
}

TEST_F(SimMetersTest, InputSignalsFollowTheirSetting) {
    const struct {
        double db;
        double expected;
    } cases[] = {{0, kFull}, {-20, Db(-20)}, {-127.5, 0}, {-300, 0}, {6, kFull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        iface.SetInputSignal(3, c.db);
        ExpectLevel(Input(3), c.expected);
    }
    // Only inputs 0 to 9 exist on CB8, so other indices return false.
    EXPECT_FALSE(iface.SetInputSignal(10, -6));
    EXPECT_FALSE(iface.SetInputSignal(-1, -6));
}

}  // namespace
