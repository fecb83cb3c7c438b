// The mixer model: every request it makes reaches the interface, what it
// keeps follows what was read and written, and each change is told once to
// every listener, however it came about.
#include "console/mixer/mixermodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/model/modeltable.h"
#include "console/sessions/capture.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "tests/support/sim_interface.h"
#include "tests/support/tap_link.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Change;
using mixer::GangOwner;
using mixer::MixerModel;
using mixer::NameKind;
using mixer::Param;

// A model over a simulated interface, with every change it announces.
struct Bench {
    // Members build in order: sim for the chosen model, then mixer over its device, with the table
    // entry found by the device's model name. FindModel's result is dereferenced without a check
    // here.
    explicit Bench(coralsim::Model model = coralsim::Model::CB8)
        : sim(model), mixer(sim.Device(), *FindModel(sim.Device()->ModelName())) {
        subscription = mixer.Subscribe([this](const Change& c) { told.push_back(c); });
    }
    // Reads an integer from the simulated state JSON by dotted path, giving -1 when absent.
    int64_t State(const std::string& path) {
        return testjson::IntAt(sim.Sim().StateJson(), path).value_or(-1);
    }
    CVelk1394& Device() { return *sim.Device(); }

    testsupport::SimInterface sim;
    MixerModel mixer;
    std::vector<Change> told;
    // Declared last, so it is destroyed first, before told and mixer.
    mixer::Subscription subscription;
};

// A cell, the value to write to it, and the path where the simulated state holds that value.
struct CellCase {
    const char* name;
    Cell cell;
    int32_t value;
    const char* statePath;
};

const CellCase kCells[] = {
    {"monitor gain", {Param::MonitorGain, 3, 4}, 8388608, "inputs.3.monitor.4.gain"},
    {"monitor pan", {Param::MonitorPan, 9, 1}, 200, "inputs.9.monitor.1.pan"},
    {"monitor mute", {Param::MonitorMute, 0, 7}, 1, "inputs.0.monitor.7.mute"},
    {"monitor solo", {Param::MonitorSolo, 5, 2}, 1, "inputs.5.monitor.2.solo"},
    {"pipe gain", {Param::PipeGain, 6, 0}, 4194304, "pipes.6.gain"},
    {"pipe mute", {Param::PipeMute, 1, 0}, 1, "pipes.1.mute"},
    {"bus gain", {Param::BusGain, 9, 0}, 1000, "busses.9.gain"},
    {"bus mute", {Param::BusMute, 8, 0}, 1, "busses.8.mute"},
};

TEST(MixerCells, AWriteReachesTheInterfaceAndIsToldOnce) {
    for (const CellCase& c : kCells) {
        Bench bench;
        bench.mixer.Write(c.cell, c.value);
        // The write reaches the interface at statePath with the value unchanged.
        EXPECT_EQ(bench.State(c.statePath), c.value) << c.name;
        // A solo on a pair's even bus also moves the model's solo count,
        // told after the cell.
        const bool counted = c.cell.param == Param::MonitorSolo && c.cell.bus % 2 == 0;
        // Any other write is told once. A counted solo is told twice: the cell first, then
        // SoloCount.
        ASSERT_EQ(bench.told.size(), counted ? 2u : 1u) << c.name;
        EXPECT_EQ(bench.told[0].kind, Change::Kind::Cell) << c.name;
        EXPECT_EQ(bench.told[0].cell, c.cell) << c.name;
        EXPECT_EQ(bench.told[0].value, c.value) << c.name;
        EXPECT_EQ(bench.mixer.Value(c.cell), c.value) << c.name;
        if (counted) {
            EXPECT_EQ(bench.told[1].kind, Change::Kind::SoloCount) << c.name;
            EXPECT_EQ(bench.mixer.SoloCount(), 1) << c.name;
        }

        // The same value again is no change; nor is reading it back.
        const size_t told = bench.told.size();
        // Writing the value the model already holds, then reading it back, must add nothing to
        // told.
        bench.mixer.Write(c.cell, c.value);
        EXPECT_EQ(bench.mixer.Read(c.cell), c.value) << c.name;
        EXPECT_EQ(bench.told.size(), told) << c.name;
    }
}

TEST(MixerCells, AReadTellsWhatChangedBehindTheModelsBack) {
    Bench bench;
    const Cell cell{Param::MonitorGain, 2, 6};
    // The first read of a cell the model never knew is itself told, since the value becomes known.
    const int32_t first = bench.mixer.Read(cell);
    ASSERT_EQ(bench.told.size(), 1u) << "the first read makes the cell known";
    EXPECT_TRUE(bench.mixer.Known(cell));
    // Changes the gain on the device behind the model. Value keeps first until Read asks the
    // interface again, and that read tells the new value.
    ASSERT_TRUE(bench.Device().SetMonitorGain(2, 6, first / 2 + 1));  // from elsewhere
    EXPECT_EQ(bench.mixer.Value(cell), first) << "nothing is read until asked";
    EXPECT_EQ(bench.mixer.Read(cell), first / 2 + 1);
    ASSERT_EQ(bench.told.size(), 2u);
    EXPECT_EQ(bench.told[1].value, first / 2 + 1);
}

TEST(MixerCells, ASwitchReadsAnyNonZeroAnswerAsOn) {
    Bench bench;
    for (const Param param : {Param::MonitorSolo, Param::MonitorMute}) {
        const Cell cell{param, 1, 0};
        // The device is given 7 for the switch, yet the model both returns and stores 1.
        ASSERT_TRUE(param == Param::MonitorSolo ? bench.Device().SetMonitorSolo(1, 0, 7)
                                                : bench.Device().SetMonitorMute(1, 0, 7));
        EXPECT_EQ(bench.mixer.Read(cell), 1);
        EXPECT_EQ(bench.mixer.Value(cell), 1);
    }
}

TEST(MixerCells, AModelThatMutesBussesByPairsMutesBoth) {
    // With busPairMute 0 only bus 4 mutes. With 1, bus 5 follows, on the interface and in the
    // model's Value.
    for (const uint8_t pairMute : {uint8_t(0), uint8_t(1)}) {
        testsupport::SimInterface sim;
        ModelInfo model = *FindModel(sim.Device()->ModelName());
        model.busPairMute = pairMute;
        MixerModel mixer(sim.Device(), model);
        mixer.Write({Param::BusMute, 4, 0}, 1);
        const std::string state = sim.Sim().StateJson();
        EXPECT_EQ(testjson::IntAt(state, "busses.4.mute"), 1);
        EXPECT_EQ(testjson::IntAt(state, "busses.5.mute"), pairMute) << int(pairMute);
        EXPECT_EQ(mixer.Value({Param::BusMute, 5, 0}), pairMute);
    }
}

TEST(MixerCells, WithoutAnInterfaceNothingIsSentOrTold) {
    // With a null device, writes go nowhere, reads give 0 and leave the cell unknown, PollMeters
    // gives null, and no listener hears anything.
    MixerModel mixer(nullptr, modelTable[0]);
    int told = 0;
    const auto subscription = mixer.Subscribe([&](const Change&) { ++told; });
    mixer.Write({Param::BusGain, 0, 0}, 5);
    EXPECT_EQ(mixer.Read({Param::BusGain, 0, 0}), 0);
    EXPECT_FALSE(mixer.Known({Param::BusGain, 0, 0}));
    EXPECT_EQ(mixer.PollMeters(), nullptr);
    EXPECT_EQ(told, 0);
}

// ---------------------------------------------------------------- names

struct NameCase {
    const char* name;
    NameKind kind;
    int index;
    const char* given;
    const char* kept;  // null: not kept
};

// On a CB8, input 10 is past the inputs, the last pipe slot is 11, and bus 12 and bus -1 are out
// of range. The 24-character name is kept as its first 21 characters.
const NameCase kNames[] = {
    {"an input", NameKind::Input, 9, "Kick", "Kick"},
    {"past the inputs of the model", NameKind::Input, 10, "Kick", nullptr},
    {"the last pipe slot", NameKind::Pipe, 11, "DAW 12", "DAW 12"},
    {"past the slots", NameKind::Bus, 12, "x", nullptr},
    {"below the slots", NameKind::Bus, -1, "x", nullptr},
    {"a whole label and no more", NameKind::Bus, 3, "0123456789abcdefghijKLMN",
     "0123456789abcdefghijK"},
};

TEST(MixerNames, KeptWhereTheModelHasThemCutToALabel) {
    for (const NameCase& c : kNames) {
        Bench bench;  // a CB8: ten inputs
        bench.mixer.SetName(c.kind, c.index, c.given);
        EXPECT_EQ(bench.mixer.Name(c.kind, c.index), c.kept ? c.kept : "") << c.name;
        EXPECT_EQ(bench.told.size(), c.kept ? 1u : 0u) << c.name;
        // Setting the same name a second time is no change, so told keeps its size.
        bench.mixer.SetName(c.kind, c.index, c.given);
        EXPECT_EQ(bench.told.size(), c.kept ? 1u : 0u) << c.name << ": the same name again";
    }
}

// ---------------------------------------------------------------- gangs

TEST(MixerGangs, MemoriesWhereTheDeskHasGangButtons) {
    // Even inputs have gang memories and odd ones don't; input 10 is past the CB8's inputs. Among
    // the other owners, playback 0 and master 0 have one and playback 1 doesn't.
    Bench bench;  // a CB8: ten inputs, ten busses
    for (int input = 0; input < 10; ++input)
        EXPECT_EQ(bench.mixer.HasGangMemory(GangOwner::Input, input), input % 2 == 0) << input;
    EXPECT_FALSE(bench.mixer.HasGangMemory(GangOwner::Input, 10));
    EXPECT_TRUE(bench.mixer.HasGangMemory(GangOwner::Playback, 0));
    EXPECT_FALSE(bench.mixer.HasGangMemory(GangOwner::Playback, 1));
    EXPECT_TRUE(bench.mixer.HasGangMemory(GangOwner::Master, 0));
    uint8_t none[1] = {};
    // Saving or loading fails for an owner with no memory: input 3 is odd and playback 1 has none.
    EXPECT_FALSE(bench.mixer.SaveInputGangs(3, none, 1));
    EXPECT_FALSE(bench.mixer.LoadPlaybackGangs(1, none, 1));

    ModelInfo noGangs = modelTable[0];
    // A gang button width of 0 removes the input memories, but playback 0 keeps its memory.
    noGangs.gangButton.width = 0;
    MixerModel without(nullptr, noGangs);
    EXPECT_FALSE(without.HasGangMemory(GangOwner::Input, 0));
    EXPECT_TRUE(without.HasGangMemory(GangOwner::Playback, 0)) << "the playback pair always";
}

TEST(MixerGangs, ALoadTellsTheChangedPairsAndKeepsTheBytes) {
    Bench bench;
    // One byte per pair, 0 to 4, for input 4. Zero disengages a pair and any nonzero byte, such as
    // 5 for pair 2, engages it.
    const uint8_t loaded[5] = {1, 0, 5, 1, 0};
    ASSERT_TRUE(bench.mixer.LoadInputGangs(4, loaded, 5));
    // Every pair started engaged: pairs 1 and 4 changed; 5 is engaged too.
    ASSERT_EQ(bench.told.size(), 2u);
    EXPECT_EQ(bench.told[0].pair, 1);
    EXPECT_EQ(bench.told[1].pair, 4);
    EXPECT_EQ(bench.told[0].gangOwner, GangOwner::Input);
    EXPECT_EQ(bench.told[0].index, 4);
    // Pair 2, loaded as 5, reads back as engaged.
    EXPECT_TRUE(bench.mixer.GangEngaged(GangOwner::Input, 4, 2));
    uint8_t saved[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Saving into 8 bytes copies only the 5 the memory holds; the three bytes past them keep their
    // 9s.
    ASSERT_TRUE(bench.mixer.SaveInputGangs(4, saved, 8));
    const uint8_t expected[8] = {1, 0, 5, 1, 0, 9, 9, 9};  // at most the memory's size
    EXPECT_EQ(0, std::memcmp(saved, expected, 8));

    // Pair 1 was loaded as 0, so disengaging it again tells nothing. Pair 5 lies past the five
    // pairs and is ignored.
    bench.mixer.SetGangEngaged(GangOwner::Input, 4, 1, false);
    EXPECT_EQ(bench.told.size(), 2u) << "already disengaged";
    bench.mixer.SetGangEngaged(GangOwner::Input, 4, 5, false);
    EXPECT_EQ(bench.told.size(), 2u) << "no pair 5 on a CB8";
}

// ---------------------------------------------------------------- sessions

TEST(MixerSessions, ACaptureTakesTheModelsNamesGangsAndDisplayedBus) {
    Bench bench;
    bench.mixer.SetInputName(1, "Snare");
    bench.mixer.SetGangEngaged(GangOwner::Master, 0, 2, false);
    bench.mixer.SetDisplayedBus(4);
    bench.mixer.SetInterfaceFlags(wire::kFlagProfessional);
    // A zero-initialised record that Capture fills; ApplySession is then given a copy of it.
    session::Record record{};
    bench.mixer.Capture(record);
    session::Record copy = record;
    // Applied back, the record brings the names and gangs it took.
    bench.mixer.SetInputName(1, "changed");
    // ApplySession returns 1 here. Afterwards the flags hold the captured kFlagProfessional with
    // kFlagApplied added.
    ASSERT_EQ(1, session::ApplySession(bench.Device(), bench.mixer.Model(), bench.mixer, copy, false));
    EXPECT_EQ(bench.mixer.Name(NameKind::Input, 1), "Snare");
    EXPECT_FALSE(bench.mixer.GangEngaged(GangOwner::Master, 0, 2));
    EXPECT_EQ(bench.mixer.InterfaceFlags(), wire::kFlagProfessional | wire::kFlagApplied);
}

// ---------------------------------------------------------------- settings

TEST(MixerSettings, LevelsClockAndFlagsAreToldWhenTheyChange) {
    Bench bench;
    int32_t level = 0, source = 0, rate = 0;
    // The first read of each setting makes it known and is told, two changes in all; reading them
    // again unchanged tells nothing.
    ASSERT_TRUE(bench.mixer.GetInputNominal(2, level));
    ASSERT_TRUE(bench.mixer.GetClock(source, rate));
    const size_t afterFirstReads = bench.told.size();
    EXPECT_EQ(afterFirstReads, 2u);
    ASSERT_TRUE(bench.mixer.GetInputNominal(2, level));
    ASSERT_TRUE(bench.mixer.GetClock(source, rate));
    EXPECT_EQ(bench.told.size(), afterFirstReads) << "read again unchanged";

    // The level reaches the interface state and the model's Nominal, and is told once.
    bench.mixer.SetInputNominal(2, wire::kNominalMinus10);
    EXPECT_EQ(bench.State("inputs.2.nominal"), wire::kNominalMinus10);
    EXPECT_EQ(bench.mixer.Nominal(false, 2), wire::kNominalMinus10);
    // Passing -1 keeps the source: the change tells the source read earlier as value and the new
    // rate as value2.
    bench.mixer.SetClock(-1, 96000);  // the source stays
    ASSERT_EQ(bench.told.size(), afterFirstReads + 2);
    EXPECT_EQ(bench.told.back().kind, Change::Kind::Clock);
    EXPECT_EQ(bench.told.back().value, source);
    EXPECT_EQ(bench.told.back().value2, 96000);

    // Each flag change is told. On and then off add two more, for the first reads plus four in
    // all.
    bench.mixer.ChangeFlag(wire::kFlagProfessional, true);
    EXPECT_EQ(bench.mixer.InterfaceFlags(), wire::kFlagProfessional);
    EXPECT_EQ(bench.State("flags") & wire::kFlagProfessional, wire::kFlagProfessional);
    bench.mixer.ChangeFlag(wire::kFlagProfessional, false);
    EXPECT_EQ(bench.State("flags") & wire::kFlagProfessional, 0);
    EXPECT_EQ(bench.told.size(), afterFirstReads + 4);
}

// ---------------------------------------------------------------- offline

// While offline the model sends nothing: each operation is tried on a model
// set offline, and the interface must see no request at all.
struct OfflineCase {
    const char* name;
    void (*run)(MixerModel&);
};

// Where an operation has a result, each case asserts what it gives offline: false for writes,
// refreshes and level reads, and 0 for cell reads.
const OfflineCase kOffline[] = {
    {"a cell write", [](MixerModel& m) { EXPECT_FALSE(m.Write({Param::MonitorGain, 1, 0}, 5)); }},
    {"a cell read", [](MixerModel& m) { EXPECT_EQ(m.Read({Param::MonitorGain, 1, 0}), 0); }},
    {"a refresh", [](MixerModel& m) { EXPECT_FALSE(m.Refresh({Param::BusGain, 1, 0})); }},
    {"a flag", [](MixerModel& m) { m.ChangeFlag(wire::kFlagProfessional, true); }},
    {"an input level", [](MixerModel& m) { m.SetInputNominal(0, wire::kNominalMinus10); }},
    {"an output level", [](MixerModel& m) { m.SetOutputNominal(0, wire::kNominalMinus10); }},
    {"the clock", [](MixerModel& m) { m.SetClock(-1, 96000); }},
    {"the buffer size", [](MixerModel& m) { m.SetBufferSize(256); }},
    {"a level read", [](MixerModel& m) {
         int32_t level = 0;
         EXPECT_FALSE(m.GetInputNominal(0, level));
     }},
    {"the solo count", [](MixerModel& m) { m.CountSolos(); }},
};

// The model over a tap, so that every request it makes is seen.
struct TappedBench {
    // Built in the same order as Desk, without a history: sim, the tap over its link, the list
    // over the tap, and device 0 opened before the model.
    TappedBench() : tap(sim.Link()), list(tap) {
        list.GetDevice(0)->Open();
        mixer = std::make_unique<MixerModel>(list.GetDevice(0), modelTable[0]);
        subscription = mixer->Subscribe([this](const Change& c) { told.push_back(c); });
    }
    testsupport::SimInterface sim;
    testsupport::TapLink tap;
    CVelk1394List list;
    std::unique_ptr<MixerModel> mixer;
    std::vector<Change> told;
    mixer::Subscription subscription;
};

TEST(MixerOffline, NothingIsSentAndNothingChanges) {
    for (const OfflineCase& c : kOffline) {
        TappedBench bench;
        // Taken before going offline; the state JSON must be exactly equal after the operation
        // runs.
        const std::string before = bench.sim.Sim().StateJson();
        const uint32_t flags = bench.mixer->InterfaceFlags();
        bench.mixer->SetOnline(false);
        // Going offline is itself told once, as a Connection change with value 0.
        ASSERT_EQ(bench.told.size(), 1u);
        EXPECT_EQ(bench.told[0].kind, Change::Kind::Connection);
        EXPECT_EQ(bench.told[0].value, 0);
        // Cleared after going offline, so only the operation's own requests are checked.
        bench.tap.Clear();
        c.run(*bench.mixer);
        EXPECT_TRUE(bench.tap.Requests().empty()) << c.name;
        EXPECT_EQ(bench.sim.Sim().StateJson(), before) << c.name;
        EXPECT_EQ(bench.told.size(), 1u) << c.name << ": nothing told but going offline";
        EXPECT_EQ(bench.mixer->InterfaceFlags(), flags) << c.name;
    }
}

TEST(MixerOffline, BackOnlineTheModelSendsAgain) {
    Bench bench;
    // Going off and back on tells two Connection changes before the write's own change, three in
    // all; told[1] is the return, with value 1.
    bench.mixer.SetOnline(false);
    bench.mixer.SetOnline(true);
    EXPECT_TRUE(bench.mixer.Write({Param::BusGain, 3, 0}, 4000));
    EXPECT_EQ(bench.State("busses.3.gain"), 4000);
    ASSERT_EQ(bench.told.size(), 3u);
    EXPECT_EQ(bench.told[1].kind, Change::Kind::Connection);
    EXPECT_EQ(bench.told[1].value, 1);
}

// ---------------------------------------------------------------- refresh and origins

TEST(MixerRefresh, AnAnswerIsKeptAndToldAsTheRefreshsAFailureChangesNothing) {
    Bench bench;
    const Cell cell{Param::MonitorPan, 4, 2};
    // The model's own write makes 40 known, so the refresh can report it as previous.
    bench.mixer.Write(cell, 40);
    ASSERT_TRUE(bench.Device().SetMonitorPan(4, 2, 90));  // from elsewhere
    // The refresh reads 90 from the device and tells it with origin Refresh and previous 40. A
    // second refresh finds 90 unchanged and tells nothing.
    ASSERT_TRUE(bench.mixer.Refresh(cell));
    ASSERT_EQ(bench.told.size(), 2u);
    EXPECT_EQ(bench.told[1].origin, mixer::Origin::Refresh);
    EXPECT_EQ(bench.told[1].value, 90);
    EXPECT_TRUE(bench.told[1].hadPrevious);
    EXPECT_EQ(bench.told[1].previous, 40);
    EXPECT_TRUE(bench.mixer.Refresh(cell));
    EXPECT_EQ(bench.told.size(), 2u) << "unchanged: not told";

    ASSERT_TRUE(bench.Device().SetMonitorPan(4, 2, 10));
    // One injected failure makes the next refresh return false. The model keeps 90 and tells
    // nothing, though the device now holds 10.
    bench.sim.Sim().InjectFailures(1);
    EXPECT_FALSE(bench.mixer.Refresh(cell));
    EXPECT_EQ(bench.mixer.Value(cell), 90) << "a failed read keeps what was known";
    EXPECT_EQ(bench.told.size(), 2u);
}

TEST(MixerOrigins, EachChangeCarriesTheOriginOfItsScopeAndWhatItReplaced) {
    Bench bench;
    // Five changes in order: this Desk write, the Remote write, the Session name in the nested
    // scope, the Remote name after it, and the session name once both scopes have ended.
    bench.mixer.Write({Param::BusGain, 0, 0}, 100);
    {
        MixerModel::OriginScope remote(bench.mixer, mixer::Origin::Remote);
        bench.mixer.Write({Param::BusGain, 0, 0}, 200);
        {
            // The inner scope overrides Remote only until its block ends, so the next name change
            // is Remote again.
            MixerModel::OriginScope session(bench.mixer, mixer::Origin::Session);
            bench.mixer.SetName(NameKind::Bus, 0, "Phones");
        }
        bench.mixer.SetName(NameKind::Bus, 0, "Cue");
    }
    bench.mixer.SetSessionName("Live");
    ASSERT_EQ(bench.told.size(), 5u);
    const mixer::Origin expected[] = {mixer::Origin::Desk, mixer::Origin::Remote,
                                      mixer::Origin::Session, mixer::Origin::Remote,
                                      mixer::Origin::Desk};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(bench.told[i].origin, expected[i]) << i;
    EXPECT_FALSE(bench.told[0].hadPrevious) << "a cell never read has no earlier value";
    EXPECT_EQ(bench.told[1].previous, 100);
    EXPECT_EQ(bench.told[2].previousName, "");
    EXPECT_EQ(bench.told[3].previousName, "Phones");
}

// ---------------------------------------------------------------- listeners

TEST(MixerListeners, ALeaverIsNotToldAndAJoinerHearsTheNextChange) {
    // No device here, yet SetSessionName still tells the listeners.
    MixerModel mixer(nullptr, modelTable[0]);
    std::vector<std::string> heard;
    mixer::Subscription second;
    mixer::Subscription late;
    auto first = mixer.Subscribe([&](const Change&) {
        heard.push_back("first");
        second.Reset();  // leaves while the change is being told
        // late is subscribed only on the first change, from inside the first listener.
        if (!late.Active())
            late = mixer.Subscribe([&](const Change&) { heard.push_back("late"); });
    });
    second = mixer.Subscribe([&](const Change&) { heard.push_back("second"); });
    mixer.SetSessionName("one");
    // second, reset while the first change was being told, never hears it. late, joined during
    // that change, hears nothing until the next.
    EXPECT_EQ(heard, std::vector<std::string>({"first"}));
    mixer.SetSessionName("two");
    // On the second change, first is told before late.
    EXPECT_EQ(heard, std::vector<std::string>({"first", "first", "late"}));
}

TEST(MixerListeners, ASubscriptionMayOutliveItsModel) {
    mixer::Subscription kept;
    {
        MixerModel mixer(nullptr, modelTable[1]);
        // Once the model's block ends, the subscription reports inactive, and Reset on it still
        // runs after the model is gone.
        kept = mixer.Subscribe([](const Change&) {});
        EXPECT_TRUE(kept.Active());
    }
    EXPECT_FALSE(kept.Active());
    kept.Reset();
}

}  // namespace
