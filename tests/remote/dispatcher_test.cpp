// The remote control's address space: what a value sent to an address does
// to the interface, what a question answers, how a gang follows, who hears
// a change, and what is ignored. liblo encodes and decodes every packet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/mixer/gangrule.h"
#include "tests/remote/remote_bench.h"

namespace {

using coralsim::Model;
using mixer::Cell;
using mixer::GangOwner;
using mixer::Param;
using remote::Peer;
using remotetest::Arg;
using remotetest::Bench;
using remotetest::F;
using remotetest::I;
using remotetest::S;
using namespace std::chrono_literals;

// Linear unity gain, 2^24. A 0 dB gain and full fader travel (t = 1) both store this value.
constexpr int32_t kUnity = 16777216;

// Label for SCOPED_TRACE only; any model that is not CB8 prints as CB12.
const char* ModelName(Model m) { return m == Model::CB8 ? "CB8" : "CB12"; }

// ---------------------------------------------------------------- set and ask

struct SetCase {
    // Address the value is sent to, with channels and busses numbered from 1, while state paths
    // count from 0.
    const char* address;
    // The single argument sent; its OSC type must be the one the address accepts, since the bad
    // cases show an int or a double for a gain being refused.
    Arg value;
    const char* statePath;  // where the simulator keeps it
    int64_t state;          // linear gains within one step of truncation
    // What the question at the same address answers afterwards.
    char answerType;
    // Expected answer: dB for gain, 0..1 travel for fader, -1..1 for pan, or the int for mute and
    // solo. A gain at or below the fader's bottom answers -128.
    double answer;
};

// Linear values worked out by hand: 2^24 x 10^(dB/20), truncated; a fader
// at t of its travel is 20 log2((100 + 900 t) / 1000) dB.
const SetCase kSets[] = {
    {"/input/1/bus/1/gain", F(-6), "inputs.0.monitor.0.gain", 8408526, 'f', -6.0},
    {"/input/3/bus/4/gain", F(0), "inputs.2.monitor.3.gain", kUnity, 'f', 0.0},
    {"/input/5/bus/2/gain", F(-20.5f), "inputs.4.monitor.1.gain", 1583871, 'f', -20.5},
    // At or below the fader's bottom (-66.44 dB) the gain is off.
    {"/input/7/bus/3/gain", F(-66.5f), "inputs.6.monitor.2.gain", 0, 'f', -128.0},
    {"/input/8/bus/8/gain", F(-INFINITY), "inputs.7.monitor.7.gain", 0, 'f', -128.0},
    {"/input/2/bus/5/fader", F(1.0f), "inputs.1.monitor.4.gain", kUnity, 'f', 1.0},
    {"/input/4/bus/6/fader", F(0.5f), "inputs.3.monitor.5.gain", 2302626, 'f', 0.5},
    {"/input/6/bus/7/fader", F(0.0f), "inputs.5.monitor.6.gain", 0, 'f', 0.0},
    {"/input/9/bus/1/pan", F(-1.0f), "inputs.8.monitor.0.pan", 0, 'f', -1.0},
    {"/input/9/bus/2/pan", F(0.0f), "inputs.8.monitor.1.pan", 127, 'f', 0.0},
    {"/input/9/bus/3/pan", F(1.0f), "inputs.8.monitor.2.pan", 255, 'f', 1.0},
    {"/input/9/bus/4/pan", F(0.5f), "inputs.8.monitor.3.pan", 191, 'f', 0.5},
    {"/input/10/bus/10/mute", I(1), "inputs.9.monitor.9.mute", 1, 'i', 1},
    {"/input/3/bus/9/solo", I(1), "inputs.2.monitor.8.solo", 1, 'i', 1},
    {"/pipe/3/gain", F(-12), "pipes.2.gain", 4214246, 'f', -12.0},
    {"/pipe/10/mute", I(1), "pipes.9.mute", 1, 'i', 1},
    {"/bus/4/gain", F(-6), "busses.3.gain", 8408526, 'f', -6.0},
    {"/bus/9/mute", I(1), "busses.8.mute", 1, 'i', 1},
};

// Every address is tried on both models, each in a fresh Bench so that no case sees another's
// state; no channel or bus in the table is above 10, so all of them exist on the CB8 too.
TEST(RemoteSet, ReachesTheInterfaceAndAnswersOnBothModels) {
    for (Model model : {Model::CB8, Model::CB12})
        for (const SetCase& c : kSets) {
            SCOPED_TRACE(std::string(ModelName(model)) + " " + c.address);
            Bench bench(model);
            // A set must reach the simulator's state and draw no complaint.
            bench.Send(c.address, {c.value});
            // Within 1 because gains are truncated. For example, -6 dB is 2^24 x 0.501187 =
            // 8408526.5, so 8408526. Fader 0.5 gives (100 + 450) / 1000 = 0.55, which is 20 log2
            // 0.55 = -17.25 dB and 2302626. Pan fits (p + 1) / 2 x 255 truncated: 0 gives 127 and
            // 0.5 gives 191.
            EXPECT_NEAR(bench.State(c.statePath), c.state, 1);
            EXPECT_TRUE(bench.complaints.empty());

            // Clears what the set sent so that the answer below is the only message To can find at
            // this address.
            bench.sent.clear();
            // With no argument the same address is a question rather than a set.
            bench.Send(c.address);
            const auto answers = bench.To(bench.client, c.address);
            ASSERT_EQ(answers.size(), 1u);
            // Exactly one tag: 'f' for gain, fader and pan, 'i' for mute and solo.
            ASSERT_EQ(answers[0].types, std::string(1, c.answerType));
            if (c.answerType == 'f')
                EXPECT_NEAR(answers[0].floats[0], c.answer, 0.001);
            else
                EXPECT_EQ(answers[0].ints[0], c.answer);
        }
}

// Channel and bus 12 exist only on the CB12; the bad cases show the CB8 complaining about input 11
// and bus 11.
TEST(RemoteSet, TheLastChannelsOfTheCB12) {
    Bench bench(Model::CB12);
    bench.Send("/input/12/bus/12/gain", {F(-12)});
    bench.Send("/pipe/12/gain", {F(-12)});
    bench.Send("/bus/12/mute", {I(1)});
    // -12 dB is 2^24 x 0.251189, about 4214246. Input 12 bus 12 is inputs.11.monitor.11 because
    // state paths count from 0.
    EXPECT_NEAR(bench.State("inputs.11.monitor.11.gain"), 4214246, 1);
    EXPECT_NEAR(bench.State("pipes.11.gain"), 4214246, 1);
    EXPECT_EQ(bench.State("busses.11.mute"), 1);
    EXPECT_TRUE(bench.complaints.empty());
}

TEST(RemoteAsk, AnswersWhatTheInterfaceHoldsToTheSenderOnly) {
    Bench bench;
    // Changed behind the console's back: the question reads the interface.
    bench.list.GetDevice(0)->SetMonitorGain(2, 3, 4214246);
    // A peer other than bench.client, the sender the bench uses when none is given.
    const Peer other{"127.0.0.1", 40002};
    bench.Send(other, "/input/3/bus/4/gain");
    const auto answers = bench.To(other, "/input/3/bus/4/gain");
    ASSERT_EQ(answers.size(), 1u);
    // The device holds 4214246, so the answer is -12 dB even though the console's model was never
    // told of the change.
    EXPECT_NEAR(answers[0].floats[0], -12.0, 0.01);
    // A question is answered only to whoever asked, so the bench's default client hears nothing.
    EXPECT_TRUE(bench.To(bench.client, "/input/3/bus/4/gain").empty());
}

struct NameCase {
    const char* address;
    // Which kind of name the address changes; index is that name's 0-based position.
    mixer::NameKind kind;
    int index;
};

const NameCase kNames[] = {
    {"/input/1/name", mixer::NameKind::Input, 0},
    {"/input/10/name", mixer::NameKind::Input, 9},
    {"/pipe/4/name", mixer::NameKind::Pipe, 3},
    {"/bus/10/name", mixer::NameKind::Bus, 9},
};

TEST(RemoteNames, SetAndAsked) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.address);
        Bench bench;
        // Exactly kNameChars characters is accepted; one more is among the bad cases.
        const std::string longest(session::kNameChars, 'n');
        bench.Send(c.address, {S(longest)});
        EXPECT_EQ(bench.mixer->Name(c.kind, c.index), longest);
        // A second set replaces the first, so the question must answer the later name.
        bench.Send(c.address, {S("Kick")});
        EXPECT_EQ(bench.mixer->Name(c.kind, c.index), "Kick");
        bench.sent.clear();
        bench.Send(c.address);
        const auto answers = bench.To(bench.client, c.address);
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].strings.size(), 1u);
        EXPECT_EQ(answers[0].strings[0], "Kick");
    }
}

// ---------------------------------------------------------------- the gang

struct GangCase {
    const char* name;
    bool engaged;  // the pair's gang for the bus pair concerned
    // Kind of strip the gang belongs to: input monitor, playback pipe or master bus.
    GangOwner owner;
    // strip and pair select the one gang the case sets with SetGangEngaged, leaving the others
    // engaged.
    int strip;
    int pair;
    // Cell the sent address writes.
    Cell leader;
    // Cell that follows the leader when the gang is engaged and the parameter is one that follows.
    Cell partner;
    // Written straight into the mixer before the send, so that only the remote set can move the
    // partner afterwards.
    int32_t leaderBefore, partnerBefore;
    const char* address;
    Arg value;
    int32_t partnerAfter;  // within one step
};

// The partner moves by the leader's step in fader value (100..1000, 1000 x
// 2^(dB/20)): the leader from 0 dB (1000) to -6 dB (812.25) takes a partner
// at -12 dB (659.75) to 472.01, -21.67 dB; a partner at -3 dB (840.9) going
// up by that step stops at the top, 0 dB.
const GangCase kGangs[] = {
    {"engaged input pair, left leads", true, GangOwner::Input, 0, 0,
     {Param::MonitorGain, 0, 0}, {Param::MonitorGain, 1, 0}, kUnity, 4214246,
     "/input/1/bus/1/gain", F(-6), 1385473},
    {"engaged input pair, right leads", true, GangOwner::Input, 2, 1,
     {Param::MonitorGain, 3, 2}, {Param::MonitorGain, 2, 2}, kUnity, 4214246,
     "/input/4/bus/3/gain", F(-6), 1385473},
    {"engaged, through the fader address", true, GangOwner::Input, 4, 2,
     {Param::MonitorGain, 4, 5}, {Param::MonitorGain, 5, 5}, kUnity, 4214246,
     "/input/5/bus/6/fader", F(float((812.2523963 - 100) / 900)), 1385473},
    {"partner stops at the top", true, GangOwner::Input, 0, 0,
     {Param::MonitorGain, 0, 0}, {Param::MonitorGain, 1, 0}, 8408526, 11877359,
     "/input/1/bus/1/gain", F(0), kUnity},
    {"disengaged: the partner stays", false, GangOwner::Input, 0, 0,
     {Param::MonitorGain, 0, 0}, {Param::MonitorGain, 1, 0}, kUnity, 4214246,
     "/input/1/bus/1/gain", F(-6), 4214246},
    {"engaged on another bus pair only", false, GangOwner::Input, 0, 1,
     {Param::MonitorGain, 0, 2}, {Param::MonitorGain, 1, 2}, kUnity, 4214246,
     "/input/1/bus/3/gain", F(-6), 4214246},
    {"mute takes the leader's state", true, GangOwner::Input, 6, 3,
     {Param::MonitorMute, 6, 7}, {Param::MonitorMute, 7, 7}, 0, 0, "/input/7/bus/8/mute", I(1), 1},
    {"mute disengaged", false, GangOwner::Input, 6, 3,
     {Param::MonitorMute, 6, 7}, {Param::MonitorMute, 7, 7}, 0, 0, "/input/7/bus/8/mute", I(1), 0},
    {"pan never follows", true, GangOwner::Input, 0, 0,
     {Param::MonitorPan, 0, 0}, {Param::MonitorPan, 1, 0}, 127, 127, "/input/1/bus/1/pan", F(-1), 127},
    {"solo never follows", true, GangOwner::Input, 0, 0,
     {Param::MonitorSolo, 0, 0}, {Param::MonitorSolo, 1, 0}, 0, 0, "/input/1/bus/1/solo", I(1), 0},
    {"playback pair", true, GangOwner::Playback, 0, 1,
     {Param::PipeGain, 2, 0}, {Param::PipeGain, 3, 0}, kUnity, 4214246, "/pipe/3/gain", F(-6), 1385473},
    {"playback mute", true, GangOwner::Playback, 0, 4,
     {Param::PipeMute, 9, 0}, {Param::PipeMute, 8, 0}, 0, 0, "/pipe/10/mute", I(1), 1},
    {"master pair", true, GangOwner::Master, 0, 2,
     {Param::BusGain, 4, 0}, {Param::BusGain, 5, 0}, kUnity, 4214246, "/bus/5/gain", F(-6), 1385473},
    {"master disengaged", false, GangOwner::Master, 0, 2,
     {Param::BusMute, 4, 0}, {Param::BusMute, 5, 0}, 0, 0, "/bus/5/mute", I(1), 0},
};

// Each case gets a fresh Bench and its own gang state. The partner is read back from the device
// itself, so the check is on what reached the interface and not on the model's copy.
TEST(RemoteGang, MovesThePartnerAsTheDeskDoes) {
    for (const GangCase& c : kGangs) {
        SCOPED_TRACE(c.name);
        Bench bench;
        // Every gang starts engaged; the case's pair takes its state.
        bench.mixer->SetGangEngaged(c.owner, c.strip, c.pair, c.engaged);
        // The leader's starting value fixes the step: from kUnity (1000 in fader value) to -6 dB
        // (812.25) is a step of -187.75.
        bench.mixer->Write(c.leader, c.leaderBefore);
        bench.mixer->Write(c.partner, c.partnerBefore);
        bench.Send(c.address, {c.value});
        // Following a gang must not itself draw a complaint.
        EXPECT_TRUE(bench.complaints.empty());
        CVelk1394& device = *bench.list.GetDevice(0);
        // Filled by whichever device getter matches the partner's parameter.
        int32_t partner = -1;
        switch (c.partner.param) {
            case Param::MonitorGain: device.GetMonitorGain(c.partner.channel, c.partner.bus, partner); break;
            case Param::MonitorMute: device.GetMonitorMute(c.partner.channel, c.partner.bus, partner); break;
            case Param::MonitorPan: device.GetMonitorPan(c.partner.channel, c.partner.bus, partner); break;
            case Param::MonitorSolo: device.GetMonitorSolo(c.partner.channel, c.partner.bus, partner); break;
            case Param::PipeGain: device.GetPipeOutGain(c.partner.channel, partner); break;
            case Param::PipeMute: device.GetPipeOutMute(c.partner.channel, partner); break;
            case Param::BusGain: device.GetBusOutGain(c.partner.channel, partner); break;
            case Param::BusMute: device.GetBusOutMute(c.partner.channel, partner); break;
        }
        // Within 1 for truncation. Worked through: a partner at -12 dB (659.75) moved by -187.75
        // is at 472.0, which is -21.67 dB or 1385473; a partner at 840.9 moved by +187.75 stops at
        // 1000, so kUnity.
        EXPECT_NEAR(partner, c.partnerAfter, 1);
    }
}

TEST(RemoteGang, NoPartnerBeyondTheModelsChannels) {
    // The rule itself: a pair needs both its channels on the model.
    Bench bench;
    // Channel 10 is past the default bench's ten inputs, so its partner would not exist.
    EXPECT_FALSE(mixer::GangPartner(*bench.mixer, {Param::MonitorGain, 10, 0}));
    // Bus 10 is past the ten busses in the same way.
    EXPECT_FALSE(mixer::GangPartner(*bench.mixer, {Param::MonitorGain, 0, 10}));
    // Channel 9 and bus 9 are the last on the model, and their pair is complete, so a partner is
    // found.
    EXPECT_TRUE(mixer::GangPartner(*bench.mixer, {Param::MonitorGain, 9, 9}));
}

// ---------------------------------------------------------------- the displayed pair

TEST(RemotePair, SwitchesAndAnswers) {
    for (Model model : {Model::CB8, Model::CB12}) {
        SCOPED_TRACE(ModelName(model));
        Bench bench(model);
        // Bus pairs per model: five on the CB8 (10 busses) and six on the CB12 (12 busses).
        const int pairs = model == Model::CB8 ? 5 : 6;
        bench.Send("/desk/pair", {I(pairs)});
        // Pairs count from 1, while the displayed bus is the pair's first bus counted from 0, so
        // pair 5 shows bus 8.
        EXPECT_EQ(bench.mixer->DisplayedBus(), (pairs - 1) * 2);
        // One past the last pair, and pair 0 below, are both out of range; the displayed bus must
        // stay where it was.
        bench.Send("/desk/pair", {I(pairs + 1)});
        bench.Send("/desk/pair", {I(0)});
        EXPECT_EQ(bench.mixer->DisplayedBus(), (pairs - 1) * 2);
        // Each refused pair counts once as ignored.
        EXPECT_EQ(bench.dispatcher->Ignored(), 2u);
        bench.Send("/desk/pair", {I(2)});
        bench.sent.clear();
        // The question answers the pair number as an int, not the displayed bus.
        bench.Send("/desk/pair");
        const auto answers = bench.To(bench.client, "/desk/pair");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].ints, std::vector<int32_t>{2});
    }
}

// ---------------------------------------------------------------- feedback

const Peer kFirst{"127.0.0.1", 50001};
const Peer kSecond{"127.0.0.1", 50002};

TEST(RemoteFeedback, EveryChangeReachesEverySubscriberOnce) {
    struct Case {
        const char* name;
        // Each change is made directly on the mixer model, never through a remote address, so any
        // feedback comes from the model's notifications.
        void (*change)(mixer::MixerModel&);
        const char* address;
    };
    const Case cases[] = {
        {"the desk's fader", [](mixer::MixerModel& m) { m.Write({Param::MonitorGain, 0, 0}, 8408526); },
         "/input/1/bus/1/gain"},
        {"the desk's pan", [](mixer::MixerModel& m) { m.Write({Param::MonitorPan, 2, 1}, 0); },
         "/input/3/bus/2/pan"},
        {"the desk's bus mute", [](mixer::MixerModel& m) { m.Write({Param::BusMute, 3, 0}, 1); },
         "/bus/4/mute"},
        {"a session's name",
         [](mixer::MixerModel& m) {
             // Marks the rename as coming from a session; subscribers must still hear it.
             mixer::MixerModel::OriginScope scope(m, mixer::Origin::Session);
             m.SetName(mixer::NameKind::Pipe, 1, "Keys");
         },
         "/pipe/2/name"},
        {"the refresh",
         [](mixer::MixerModel& m) {
             // Changed on the device behind the model's back; it is the Refresh of that one cell
             // that makes the change known.
             m.Device()->SetMonitorSolo(4, 4, 1);
             m.Refresh({Param::MonitorSolo, 4, 4});
         },
         "/input/5/bus/5/solo"},
        {"the interface going offline", [](mixer::MixerModel& m) { m.SetOnline(false); },
         "/desk/connected"},
        {"the displayed pair", [](mixer::MixerModel& m) { m.SelectBus(4); }, "/desk/pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.Send(kFirst, "/subscribe");
        bench.Send(kSecond, "/subscribe");
        bench.Send(kFirst, "/subscribe");  // a renewal is not a second subscription
        c.change(*bench.mixer);
        // One message each: kFirst subscribed twice but is held once.
        for (const Peer& p : {kFirst, kSecond}) EXPECT_EQ(bench.To(p, c.address).size(), 1u) << p.Text();
        // bench.client never subscribed, so it gets nothing.
        EXPECT_TRUE(bench.To(bench.client, c.address).empty());
    }
}

TEST(RemoteFeedback, AGainChangeCarriesItsDbAndTravel) {
    Bench bench;
    bench.Send(kFirst, "/subscribe");
    // 2302626 is fader travel 0.5: (100 + 900 x 0.5) / 1000 = 0.55, and 20 log2 0.55 = -17.25 dB.
    bench.mixer->Write({Param::MonitorGain, 1, 2}, 2302626);
    // One gain change is reported at both the gain and the fader address of the same cell.
    const auto gain = bench.To(kFirst, "/input/2/bus/3/gain");
    const auto fader = bench.To(kFirst, "/input/2/bus/3/fader");
    ASSERT_EQ(gain.size(), 1u);
    ASSERT_EQ(fader.size(), 1u);
    EXPECT_NEAR(gain[0].floats[0], -17.25, 0.01);
    EXPECT_NEAR(fader[0].floats[0], 0.5, 0.001);
}

TEST(RemoteFeedback, ARemoteChangeAndItsGangPartnerReachTheOtherClient) {
    Bench bench;
    bench.Send(kSecond, "/subscribe");
    // kFirst sets the mute but is not subscribed. kSecond hears both the mute and that of input 2,
    // the gang partner of input 1 on bus 1.
    bench.Send(kFirst, "/input/1/bus/1/mute", {I(1)});
    EXPECT_EQ(bench.To(kSecond, "/input/1/bus/1/mute").size(), 1u);
    EXPECT_EQ(bench.To(kSecond, "/input/2/bus/1/mute").size(), 1u);
}

TEST(RemoteFeedback, ASubscriptionLastsTenSecondsFromItsLastRenewal) {
    Bench bench;
    const Cell cell{Param::PipeMute, 0, 0};
    bench.Send(kFirst, "/subscribe");
    bench.Advance(9s);
    // Renewing restarts the ten seconds.
    bench.Send(kFirst, "/subscribe");
    // At 9.999 s after the renewal the subscription still holds.
    bench.Advance(9999ms);
    bench.mixer->Write(cell, 1);
    EXPECT_EQ(bench.To(kFirst, "/pipe/1/mute").size(), 1u);
    // Exactly ten seconds after the renewal it has lapsed.
    bench.Advance(1ms);
    bench.mixer->Write(cell, 0);
    // To counts everything sent to the peer, so still one means the second write reached nobody.
    EXPECT_EQ(bench.To(kFirst, "/pipe/1/mute").size(), 1u);
    // The lapsed subscription is removed, not just skipped.
    EXPECT_TRUE(bench.dispatcher->Subscribers().empty());
}

TEST(RemoteFeedback, AtMostEightSubscribersAndUnsubscribe) {
    Bench bench;
    // Nine different ports on one host are nine separate subscribers.
    for (uint16_t port = 1; port <= 9; ++port) bench.Send({"127.0.0.1", port}, "/subscribe");
    // The ninth is refused, and that refusal is the one complaint.
    EXPECT_EQ(bench.dispatcher->Subscribers().size(), remote::kMaxSubscribers);
    EXPECT_EQ(bench.complaints.size(), 1u);
    bench.mixer->Write({Param::BusMute, 0, 0}, 1);
    // Port 8, the eighth to subscribe, is served; port 9 is not.
    EXPECT_EQ(bench.To({"127.0.0.1", 8}, "/bus/1/mute").size(), 1u);
    EXPECT_TRUE(bench.To({"127.0.0.1", 9}, "/bus/1/mute").empty());
    // A port given with the subscription is where the changes go.
    bench.Send({"127.0.0.1", 1}, "/unsubscribe");
    // Sent from port 4444 with 9 as argument: the changes go to port 9 on the sender's host, in
    // the slot port 1 gave up.
    bench.Send({"127.0.0.1", 4444}, "/subscribe", {I(9)});
    bench.mixer->Write({Param::BusMute, 0, 0}, 0);
    // Port 1 holds only the message from the first write.
    EXPECT_TRUE(bench.To({"127.0.0.1", 1}, "/bus/1/mute").size() == 1u);
    EXPECT_EQ(bench.To({"127.0.0.1", 9}, "/bus/1/mute").size(), 1u);
}

TEST(RemoteFeedback, SyncSendsTheSenderEveryValue) {
    for (Model model : {Model::CB8, Model::CB12}) {
        SCOPED_TRACE(ModelName(model));
        Bench bench(model);
        // Channels per model, used alike for inputs, pipes and busses.
        const size_t n = model == Model::CB8 ? 10 : 12;
        // Raw pan 0 is full left, so it must come back as -1.
        bench.list.GetDevice(0)->SetMonitorPan(n - 1, n - 1, 0);
        bench.mixer->SetName(mixer::NameKind::Bus, int(n) - 1, "Main");
        // On the CB8 that is 10 x 10 x 5 = 500, plus 40, plus 30 names, plus 2, which makes 572;
        // on the CB12 it makes 806.
        bench.Send("/sync");
        // Five per monitor cell, two per pipe and bus, the names, the pair
        // and the connection; all to the sender.
        EXPECT_EQ(bench.sent.size(), n * n * 5 + n * 4 + n * 3 + 2);
        for (const auto& s : bench.sent) EXPECT_EQ(s.to, bench.client);
        const std::string last = std::to_string(n);
        const auto pan = bench.To(bench.client, "/input/" + last + "/bus/" + last + "/pan");
        ASSERT_EQ(pan.size(), 1u);
        EXPECT_EQ(pan[0].floats[0], -1.0f);
        const auto name = bench.To(bench.client, "/bus/" + last + "/name");
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].strings[0], "Main");
    }
}

TEST(RemoteMeters, OneMessageAPollAtMostTwentyASecond) {
    Bench bench;
    bench.Send(kFirst, "/subscribe");
    bench.Send(kSecond, "/subscribe/meters");
    // Polls every 40 ms for two seconds: 50 polls, of which at most 20 in
    // any second go out.
    for (int poll = 0; poll < 50; ++poll) {
        // Every poll is handed to the dispatcher, and the dispatcher limits how many go out.
        bench.dispatcher->MetersPolled(bench.mixer->PollMeters());
        // Fifty polls 40 ms apart span two seconds; at most 20 a second gives the 40 expected
        // below.
        bench.Advance(40ms);
    }
    const auto meters = bench.To(kSecond, "/meters");
    EXPECT_EQ(meters.size(), 40u);
    // A plain /subscribe gets no meters; only /subscribe/meters does.
    EXPECT_TRUE(bench.To(kFirst, "/meters").empty());
    ASSERT_FALSE(meters.empty());
    EXPECT_EQ(meters[0].types, std::string(20, 'f'));  // ten inputs, ten busses
    // Every level is in dB, from kOffDb up to 0.
    for (float level : meters[0].floats) {
        EXPECT_LE(level, 0.0f);
        EXPECT_GE(level, remote::kOffDb);
    }
}

// ---------------------------------------------------------------- bad input

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct BadCase {
    const char* name;
    // The raw datagram, handed to the bench as it is, without parsing.
    std::vector<uint8_t> packet;
    // Text the single complaint must contain.
    const char* named;  // what the complaint names
};

std::vector<BadCase> BadCases() {
    std::vector<uint8_t> truncated = remotetest::Encode("/input/1/bus/1/gain", {F(-6)});
    // Cutting two bytes leaves the float argument incomplete while the address stays readable for
    // the complaint.
    truncated.resize(truncated.size() - 2);
    // Built with an explicit length of 20 so that its embedded zero bytes are kept.
    std::vector<uint8_t> badBundle = Bytes(std::string("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x40", 20));
    return {
        {"unknown address", remotetest::Encode("/input/1/bus/1/volume", {F(-6)}), "/input/1/bus/1/volume"},
        {"unknown root", remotetest::Encode("/reboot", {}), "/reboot"},
        {"input 13 on a CB8", remotetest::Encode("/input/13/bus/1/gain", {F(-6)}), "/input/13/bus/1/gain"},
        {"input 11 on a CB8", remotetest::Encode("/input/11/bus/1/mute", {I(1)}), "/input/11/bus/1/mute"},
        {"input 0", remotetest::Encode("/input/0/bus/1/gain", {F(-6)}), "/input/0/bus/1/gain"},
        {"a leading zero", remotetest::Encode("/input/01/bus/1/gain", {F(-6)}), "/input/01/bus/1/gain"},
        {"a sign", remotetest::Encode("/pipe/+1/gain", {F(-6)}), "/pipe/+1/gain"},
        {"bus 11 on a CB8", remotetest::Encode("/bus/11/gain", {F(-6)}), "/bus/11/gain"},
        {"a pan for a bus", remotetest::Encode("/bus/1/pan", {F(0)}), "/bus/1/pan"},
        {"an int for a gain", remotetest::Encode("/input/1/bus/1/gain", {I(-6)}), "/input/1/bus/1/gain"},
        {"a double for a gain", remotetest::Encode("/input/1/bus/1/gain", {remotetest::D(-6)}), "/input/1/bus/1/gain"},
        {"two floats", remotetest::Encode("/input/1/bus/1/gain", {F(-6), F(-6)}), "/input/1/bus/1/gain"},
        {"a float for a mute", remotetest::Encode("/input/1/bus/1/mute", {F(1)}), "/input/1/bus/1/mute"},
        {"a string for a pair", remotetest::Encode("/desk/pair", {S("2")}), "/desk/pair"},
        {"NaN gain", remotetest::Encode("/input/1/bus/1/gain", {F(NAN)}), "/input/1/bus/1/gain"},
        {"gain above the top", remotetest::Encode("/input/1/bus/1/gain", {F(0.5f)}), "/input/1/bus/1/gain"},
        {"NaN fader", remotetest::Encode("/input/1/bus/1/fader", {F(NAN)}), "/input/1/bus/1/fader"},
        {"fader above its travel", remotetest::Encode("/input/1/bus/1/fader", {F(1.01f)}), "/input/1/bus/1/fader"},
        {"fader below its travel", remotetest::Encode("/input/1/bus/1/fader", {F(-0.01f)}), "/input/1/bus/1/fader"},
        {"pan beyond right", remotetest::Encode("/input/1/bus/1/pan", {F(1.5f)}), "/input/1/bus/1/pan"},
        {"infinite pan", remotetest::Encode("/input/1/bus/1/pan", {F(-INFINITY)}), "/input/1/bus/1/pan"},
        {"mute 2", remotetest::Encode("/pipe/1/mute", {I(2)}), "/pipe/1/mute"},
        {"solo -1", remotetest::Encode("/input/1/bus/1/solo", {I(-1)}), "/input/1/bus/1/solo"},
        {"a 10,000-character name", remotetest::Encode("/input/1/name", {S(std::string(10000, 'x'))}),
         "/input/1/name"},
        {"a name one too long", remotetest::Encode("/bus/1/name", {S(std::string(session::kNameChars + 1, 'x'))}),
         "/bus/1/name"},
        {"setting the connection", remotetest::Encode("/desk/connected", {I(1)}), "/desk/connected"},
        {"a truncated packet", truncated, "/input/1/bus/1/gain"},
        {"no type tags", Bytes(std::string("/input/1/bus/1/gain\0\0\0\0\0", 24)), "/input/1/bus/1/gain"},
        {"not OSC", Bytes("hello"), "hello"},
        {"a bundle with an element past its end", badBundle, "#bundle"},
        {"a 10,000-character address", remotetest::Encode("/" + std::string(9999, 'a'), {I(1)}), "/aaaa"},
    };
}

TEST(RemoteBadInput, IgnoredWithOneLineNamingTheAddress) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        Bench bench;
        // Names set first, so that a bad name packet that got through would show as a changed
        // name.
        bench.mixer->SetName(mixer::NameKind::Input, 0, "Vox");
        bench.mixer->SetName(mixer::NameKind::Bus, 0, "Main");
        // The simulator's whole state as JSON, compared after the packet.
        const std::string before = bench.sim.Sim().StateJson();
        // Requests made to the interface so far; a bad packet must add none.
        const size_t requests = bench.Requests();
        // Delivers the raw bytes, bypassing Encode, so malformed packets reach the dispatcher.
        bench.Packet(bench.client, c.packet);
        EXPECT_EQ(bench.Requests(), requests);
        EXPECT_EQ(bench.sim.Sim().StateJson(), before);
        EXPECT_EQ(bench.mixer->Name(mixer::NameKind::Input, 0), "Vox");
        EXPECT_EQ(bench.mixer->Name(mixer::NameKind::Bus, 0), "Main");
        EXPECT_EQ(bench.mixer->DisplayedBus(), 0);
        EXPECT_TRUE(bench.sent.empty());
        ASSERT_EQ(bench.complaints.size(), 1u);
        // For the 10,000-character address only its start has to appear, since the line must stay
        // under 200 characters and on one line.
        EXPECT_NE(bench.complaints[0].find(c.named), std::string::npos) << bench.complaints[0];
        EXPECT_LT(bench.complaints[0].size(), 200u);
        EXPECT_EQ(bench.complaints[0].find('\n'), std::string::npos);
    }
}

TEST(RemoteBadInput, AtMostOneLineASecond) {
    Bench bench;
    const auto bad = remotetest::Encode("/nowhere", {});
    // Ten bad packets 99 ms apart: only the first is within one second of no other complaint.
    for (int i = 0; i < 10; ++i) {
        bench.Packet(bench.client, bad);
        bench.Advance(99ms);
    }
    EXPECT_EQ(bench.complaints.size(), 1u);
    // 10 x 99 + 10 = 1000 ms after the first complaint, so a second line is allowed.
    bench.Advance(10ms);  // a second after the first line
    bench.Packet(bench.client, bad);
    EXPECT_EQ(bench.complaints.size(), 2u);
    // Ignored counts every bad packet, whether or not it drew a complaint.
    EXPECT_EQ(bench.dispatcher->Ignored(), 11u);
}

TEST(RemoteBadInput, NothingReachesAnOfflineInterface) {
    Bench bench;
    // Offline, sets must not turn into requests to the interface.
    bench.mixer->SetOnline(false);
    const size_t requests = bench.Requests();
    bench.Send("/input/1/bus/1/gain", {F(-6)});
    bench.Send("/pipe/1/mute", {I(1)});
    EXPECT_EQ(bench.Requests(), requests);
    // Still unity, the value it held before the sets.
    EXPECT_EQ(bench.State("inputs.0.monitor.0.gain"), kUnity);
}

TEST(RemoteBundles, EachMessageOfABundleIsTaken) {
    Bench bench;
    // LO_TT_IMMEDIATE asks for the bundle's messages to be taken at once.
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message gain = lo_message_new();
    lo_message_add_float(gain, -12);
    lo_message mute = lo_message_new();
    lo_message_add_int32(mute, 1);
    lo_bundle_add_message(bundle, "/input/2/bus/3/gain", gain);
    lo_bundle_add_message(bundle, "/bus/7/mute", mute);
    size_t size = 0;
    // With a null buffer liblo allocates one and writes its length to size; it is freed below with
    // std::free.
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    // Handed straight to HandlePacket, bypassing the bench's send helpers.
    bench.dispatcher->HandlePacket(bench.client, data, size);
    std::free(data);
    lo_bundle_free_recursive(bundle);
    // Both messages of the bundle took effect: -12 dB on input 2 bus 3 and the mute on bus 7.
    EXPECT_NEAR(bench.State("inputs.1.monitor.2.gain"), 4214246, 1);
    EXPECT_EQ(bench.State("busses.6.mute"), 1);
}

}  // namespace
