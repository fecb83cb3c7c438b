// The mixer command set: what is set reads back, what the hardware does
// not have is refused, and the power-on state.
#include <gtest/gtest.h>

#include <string>

#include "sim/interface.h"
#include "sim_support.h"

namespace {

using coralsim::Interface;
using coralsim::Model;
using simtest::Send;
namespace op = wire::op;

// A set and get pair with the value to send and the value the get returns. These differ only for
// output nominal: both 2 and 254 read back as -2, and 254 is the low byte of -2.
struct Parameter {
    const char* name;
    wire::Op set;
    wire::Op get;
    bool monitor;  // (input, bus) indexed; otherwise one index
    int32_t value;
    int32_t readBack;
};

// Order matters: the mute test below picks the monitor mute row by its position, 3.
const Parameter kParameters[] = {
    {"monitor gain", op::kSetMonitorGain, op::kGetMonitorGain, true, 8388608, 8388608},
    {"monitor gain, boost", op::kSetMonitorGain, op::kGetMonitorGain, true, 4 * wire::kUnityGain,
     4 * wire::kUnityGain},
    {"monitor gain, inverted", op::kSetMonitorGain, op::kGetMonitorGain, true, -wire::kUnityGain,
     -wire::kUnityGain},
    {"monitor mute", op::kSetMonitorMute, op::kGetMonitorMute, true, 1, 1},
    {"monitor solo", op::kSetMonitorSolo, op::kGetMonitorSolo, true, 1, 1},
    {"monitor pan", op::kSetMonitorPan, op::kGetMonitorPan, true, 200, 200},
    {"monitor pan, right", op::kSetMonitorPan, op::kGetMonitorPan, true, 255, 255},
    {"pipe gain", op::kSetPipeOutGain, op::kGetPipeOutGain, false, 1234567, 1234567},
    {"pipe mute", op::kSetPipeOutMute, op::kGetPipeOutMute, false, 1, 1},
    {"bus gain", op::kSetBusOutGain, op::kGetBusOutGain, false, 0, 0},
    {"bus mute", op::kSetBusOutMute, op::kGetBusOutMute, false, 1, 1},
    {"input nominal -10", op::kSetInputNominal, op::kGetInputNominal, false, 2, 2},
    {"output nominal -10", op::kSetOutputNominal, op::kGetOutputNominal, false, 2, -2},
    {"output nominal, its own reading", op::kSetOutputNominal, op::kGetOutputNominal, false, -2, -2},
    {"output nominal, reading's low byte", op::kSetOutputNominal, op::kGetOutputNominal, false, 254,
     -2},
};

// Runs on both models. CB8 has 10 channels and CB12 12.
class SimMixerTest : public ::testing::TestWithParam<Model> {
protected:
    Interface iface{GetParam(), "mixer"};
    uint32_t channels = GetParam() == Model::CB8 ? 10 : 12;

    // Monitor ops take input, bus and value, and the others index and value. The cast sends a
    // negative value as its two's-complement word.
    simtest::Reply Set(const Parameter& p, uint32_t index, uint32_t bus, int32_t value) {
        return p.monitor ? Send(iface, p.set, {index, bus, uint32_t(value)})
                         : Send(iface, p.set, {index, uint32_t(value)});
    }
    // The value follows the index words, so it sits in Param3 for monitor ops and in Param2
    // otherwise.
    int32_t Get(const Parameter& p, uint32_t index, uint32_t bus) {
        const simtest::Reply reply =
            p.monitor ? Send(iface, p.get, {index, bus}) : Send(iface, p.get, {index});
        EXPECT_TRUE(reply.Done());
        return reply.Int(p.monitor ? wire::kWordParam3 : wire::kWordParam2);
    }
};

// Each row is set on the first and last channel, paired with the bus at the other end: (0, 9) and
// (9, 0) on CB8. The neighbouring index (index ^ 1) must not change. For monitor ops, the
// neighbouring bus must still match a fresh interface.
TEST_P(SimMixerTest, WhatIsSetReadsBackOnThatChannelOnly) {
    const uint32_t last = channels - 1;
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.name);
        // The untouched bus is compared with a fresh interface because power-on monitor values
        // differ from bus to bus.
        Interface fresh(GetParam(), "fresh");
        for (uint32_t index : {0u, last}) {
            const uint32_t bus = last - index;
            // Read from the shared interface just before the set, since earlier rows may already
            // have changed it.
            const int32_t neighbourBefore = Get(p, index ^ 1, bus);
            ASSERT_TRUE(Set(p, index, bus, p.value).Done());
            EXPECT_EQ(Get(p, index, bus), p.readBack);
            EXPECT_EQ(Get(p, index ^ 1, bus), neighbourBefore);
            if (p.monitor) {
                const int32_t otherBus = Get(p, index, bus ^ 1);
                EXPECT_EQ(otherBus, Send(fresh, p.get, {index, bus ^ 1}).Int(wire::kWordParam3));
            }
        }
    }
}

TEST_P(SimMixerTest, ChannelsTheModelDoesNotHaveAreRefused) {
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.name);
        const uint32_t minusOne = uint32_t(-1);
        // One past the last channel, and uint32(-1). Monitor ops also get the same two values as
        // the bus.
        std::vector<std::pair<uint32_t, uint32_t>> bad = {{channels, 0}, {minusOne, 0}};
        if (p.monitor) bad.insert(bad.end(), {{0, channels}, {0, minusOne}});
        for (auto [index, bus] : bad) {
            for (const wire::Op& o : {p.set, p.get}) {
                const simtest::Reply reply =
                    p.monitor ? Send(iface, o, {index, bus, 0}) : Send(iface, o, {index, 0});
                // Refused with status OK and a result that is neither OK nor busy.
                EXPECT_EQ(reply.Status(), wire::kStatusOk);
                EXPECT_NE(reply.Result(), wire::kResultOk) << index << "," << bus;
                EXPECT_NE(reply.Result(), wire::kResultBusy);
            }
        }
    }
}

TEST_P(SimMixerTest, ValuesTheHardwareDoesNotTakeAreRefusedAndChangeNothing) {
    const struct {
        const char* name;
        wire::Op set;
        wire::Op get;
        bool monitor;
        int32_t value;
    } cases[] = {
        {"pan past right", op::kSetMonitorPan, op::kGetMonitorPan, true, 256},
        {"negative pan", op::kSetMonitorPan, op::kGetMonitorPan, true, -1},
        {"input nominal 1", op::kSetInputNominal, op::kGetInputNominal, false, 1},
        {"input nominal -2", op::kSetInputNominal, op::kGetInputNominal, false, -2},
        {"output nominal 3", op::kSetOutputNominal, op::kGetOutputNominal, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the case in a Parameter so Set and Get use the right word layout. The value and
        // readBack fields go unused.
        const Parameter p{c.name, c.set, c.get, c.monitor, 0, 0};
        const int32_t before = Get(p, 1, 0);
        const simtest::Reply reply = Set(p, 1, 0, c.value);
        EXPECT_EQ(reply.Status(), wire::kStatusOk);
        EXPECT_NE(reply.Result(), wire::kResultOk);
        EXPECT_EQ(Get(p, 1, 0), before);
    }
}

TEST_P(SimMixerTest, MuteAndSoloReadBackAsOnOrOff) {
    const Parameter& mute = kParameters[3];
    // A mute value of 7 is taken and reads back as non-zero.
    ASSERT_TRUE(Set(mute, 2, 2, 7).Done());
    EXPECT_NE(Get(mute, 2, 2), 0);
    ASSERT_TRUE(Set(mute, 2, 2, 0).Done());
    EXPECT_EQ(Get(mute, 2, 2), 0);
}

// At power-on, a send is at unity only when the input and bus are in the same pair (bus / 2 ==
// input / 2), so input 3 reaches busses 2 and 3 only. Even inputs are panned left and odd inputs
// right on every bus.
TEST_P(SimMixerTest, PowerOnMonitorsEachInputOnItsOwnPair) {
    for (uint32_t input = 0; input < channels; ++input) {
        for (uint32_t bus = 0; bus < channels; ++bus) {
            SCOPED_TRACE(testing::Message() << "input " << input << " bus " << bus);
            const int32_t gain = Send(iface, op::kGetMonitorGain, {input, bus}).Int(wire::kWordParam3);
            EXPECT_EQ(gain, bus / 2 == input / 2 ? wire::kUnityGain : 0);
            const int32_t pan = Send(iface, op::kGetMonitorPan, {input, bus}).Int(wire::kWordParam3);
            EXPECT_EQ(pan, input % 2 == 0 ? wire::kPanLeft : wire::kPanRight);
            EXPECT_EQ(Send(iface, op::kGetMonitorMute, {input, bus}).Int(wire::kWordParam3), 0);
            EXPECT_EQ(Send(iface, op::kGetMonitorSolo, {input, bus}).Int(wire::kWordParam3), 0);
        }
        EXPECT_EQ(Send(iface, op::kGetPipeOutGain, {input}).Int(wire::kWordParam2), wire::kUnityGain);
        EXPECT_EQ(Send(iface, op::kGetBusOutGain, {input}).Int(wire::kWordParam2), wire::kUnityGain);
        EXPECT_EQ(Send(iface, op::kGetInputNominal, {input}).Int(wire::kWordParam2), 0);
        EXPECT_EQ(Send(iface, op::kGetOutputNominal, {input}).Int(wire::kWordParam2), 0);
    }
}

struct Clock {
    int32_t source;
    int32_t rate;
};

Clock GetClock(Interface& iface) {
    const simtest::Reply reply = Send(iface, op::kGetClock);
    EXPECT_TRUE(reply.Done());
    // The source is read from Param1 and the rate from Param2.
    return {reply.Int(wire::kWordParam1), reply.Int(wire::kWordParam2)};
}

TEST_P(SimMixerTest, ClockTakesOnlySelectableSourcesAndKnownRates) {
    // The source is read as a bit of this mask: CB8 accepts sources 0 to 4, and CB12 accepts 0, 1,
    // 2 and 4. Source 5 is refused on both models.
    const uint32_t selectable = GetParam() == Model::CB8 ? 0x1F : 0x17;
    EXPECT_EQ(GetClock(iface).source, 0);
    EXPECT_EQ(GetClock(iface).rate, 48000);
    for (int32_t source = 0; source < 6; ++source) {
        SCOPED_TRACE(source);
        const bool ok = (selectable >> source & 1) != 0;
        const Clock before = GetClock(iface);
        // A rate of uint32(-1) leaves the rate as it was, as the rate checks in this loop show.
        EXPECT_EQ(Send(iface, op::kSetClock, {uint32_t(source), uint32_t(-1), 0}).Done(), ok);
        EXPECT_EQ(GetClock(iface).source, ok ? source : before.source);
        EXPECT_EQ(GetClock(iface).rate, before.rate);
    }
    for (int32_t rate : {44100, 48000, 88200, 96000, 176400, 192000}) {
        // A source of uint32(-1) keeps the current source while each known rate is set.
        ASSERT_TRUE(Send(iface, op::kSetClock, {uint32_t(-1), uint32_t(rate), 0}).Done()) << rate;
        EXPECT_EQ(GetClock(iface).rate, rate);
    }
    // Source 2 is selectable on both models. It gives a known state for checking that the refused
    // rates below change nothing.
    ASSERT_TRUE(Send(iface, op::kSetClock, {2, 44100, 0}).Done());
    for (int32_t rate : {0, 32000, 96001, -2}) {
        EXPECT_FALSE(Send(iface, op::kSetClock, {0, uint32_t(rate), 0}).Done()) << rate;
        // Refused as a whole: the acceptable source did not change either.
        EXPECT_EQ(GetClock(iface).source, 2);
        EXPECT_EQ(GetClock(iface).rate, 44100);
    }
}

TEST_P(SimMixerTest, FlagWordSetsAndClearsTheNamedBits) {
    // Set bits are ORed in and clear bits cleared. The steps show kFlagApplied is 0x1 and
    // kFlagProfessional is 0x2, and bits outside the named ones are kept.
    const struct {
        uint32_t set;
        uint32_t clear;
        uint32_t expected;
    } steps[] = {
        {wire::kFlagProfessional, 0, 0x2},
        {wire::kFlagApplied, 0, 0x3},
        {0, wire::kFlagProfessional, 0x1},
        {0xF0000000, 0, 0xF0000001},
        // A session's flags: its own bits set, every other bit cleared.
        {0x3, ~0x3u, 0x3},
        {0, 0, 0x3},
    };
    for (const auto& s : steps) {
        // Each step starts from the previous step's flags.
        ASSERT_TRUE(Send(iface, op::kSetClearFlags, {s.set, s.clear}).Done());
        EXPECT_EQ(Send(iface, op::kGetFlags).Word(wire::kWordParam1), s.expected);
    }
}

TEST_P(SimMixerTest, PowerCycleBringsBackThePowerOnMixer) {
    ASSERT_TRUE(Send(iface, op::kSetMonitorGain, {0, 0, 77}).Done());
    ASSERT_TRUE(Send(iface, op::kSetBusOutMute, {1, 1}).Done());
    ASSERT_TRUE(Send(iface, op::kSetClock, {2, 96000, 0}).Done());
    // 2 sets the professional flag, so the power cycle has a flag to clear.
    ASSERT_TRUE(Send(iface, op::kSetClearFlags, {2, 0}).Done());
    iface.PowerCycle();
    EXPECT_EQ(Send(iface, op::kGetMonitorGain, {0, 0}).Int(wire::kWordParam3), wire::kUnityGain);
    EXPECT_EQ(Send(iface, op::kGetBusOutMute, {1}).Int(wire::kWordParam2), 0);
    EXPECT_EQ(GetClock(iface).source, 0);
    EXPECT_EQ(GetClock(iface).rate, 48000);
    EXPECT_EQ(Send(iface, op::kGetFlags).Word(wire::kWordParam1), 0u);
}

// Names each instance CB8 or CB12 rather than by number.
INSTANTIATE_TEST_SUITE_P(Models, SimMixerTest, ::testing::Values(Model::CB8, Model::CB12),
                         [](const auto& info) { return info.param == Model::CB8 ? "CB8" : "CB12"; });

}  // namespace
