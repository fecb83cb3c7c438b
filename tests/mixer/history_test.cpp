// The undo history over the mixer model and a simulated interface: what one
// undo and one redo of each kind of gesture send, what the interface holds
// afterwards and what the model tells.
#include "console/mixer/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/model/modeltable.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "tests/support/sim_interface.h"
#include "tests/support/tap_link.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Change;
using mixer::GangOwner;
using mixer::History;
using mixer::MixerModel;
using mixer::NameKind;
using mixer::Origin;
using mixer::Param;

// Gain the simulated interface reports before any write for the cells checked against it here,
// such as inputs.0.monitor.0.gain and pipes.7.gain; the drags below count down from it.
constexpr int32_t kUnity = 16777216;

// Every set request the model can make.
const wire::Op kSetOps[] = {
    wire::op::kSetMonitorGain, wire::op::kSetMonitorMute,   wire::op::kSetMonitorSolo,
    wire::op::kSetMonitorPan,  wire::op::kSetPipeOutGain,   wire::op::kSetPipeOutMute,
    wire::op::kSetBusOutGain,  wire::op::kSetBusOutMute,    wire::op::kSetInputNominal,
    wire::op::kSetOutputNominal, wire::op::kSetClock,       wire::op::kSetClearFlags,
};

// A model and its history over a simulated CB8 behind a tap.
struct Desk {
    // Members are built in declaration order, so sim exists before tap takes its link and list is
    // built over tap. Device 0 is opened before the model and history are made over it, so every
    // request the model sends passes through the tap and shows in Sets.
    explicit Desk(const ModelInfo& info = modelTable[0]) : tap(sim.Link()), list(tap) {
        list.GetDevice(0)->Open();
        model = std::make_unique<MixerModel>(list.GetDevice(0), info);
        history = std::make_unique<History>(*model);
        subscription = model->Subscribe([this](const Change& c) { told.push_back(c); });
    }
    // Reads an integer from the simulated interface's state JSON by dotted path, and gives -1 when
    // the path holds no integer.
    int64_t State(const std::string& path) {
        return testjson::IntAt(sim.Sim().StateJson(), path).value_or(-1);
    }
    // The set requests since the tap was last cleared, by operation.
    std::vector<std::pair<uint32_t, uint32_t>> Sets() const {
        // Keeps only requests that match one of kSetOps, so reads and any other requests are
        // dropped. Each match is recorded as its category and code, in the order the tap saw the
        // blocks.
        std::vector<std::pair<uint32_t, uint32_t>> sets;
        for (const testsupport::Request& r : tap.Blocks())
            for (const wire::Op& op : kSetOps)
                if (r.Is(op)) sets.emplace_back(op.category, op.code);
        return sets;
    }
    template <class F>
    void Gesture(F f) {
        // Everything f does between BeginGesture and EndGesture should become at most one undo
        // step, however many writes it makes. The 40-write drag below relies on this.
        history->BeginGesture();
        f(*model);
        history->EndGesture();
    }

    testsupport::SimInterface sim;
    testsupport::TapLink tap;
    CVelk1394List list;
    std::unique_ptr<MixerModel> model;
    std::unique_ptr<History> history;
    std::vector<Change> told;
    // Declared last, so it is destroyed first. The listener ends before told, which the listener
    // captures through this, and before the model go away.
    mixer::Subscription subscription;
};

// Reduces an operation to a comparable category and code pair, the same form Sets returns.
std::pair<uint32_t, uint32_t> OpOf(const wire::Op& op) { return {op.category, op.code}; }

// One interface state path with the value it must hold after undo and after redo. When both are
// equal, the case shows that neither undo nor redo touched it.
struct Value {
    const char* path;
    int64_t before;  // what undo must put back
    int64_t after;   // what redo must set again
};

// One row of the table driving the first test. On a fresh Desk, prepare runs, then the gesture,
// which is then undone and redone once each.
struct GestureCase {
    const char* name;
    // Values known to the model before the gesture (read, not kept as steps).
    std::function<void(MixerModel&)> prepare;
    // Must leave exactly one undo step; the test asserts UndoCount is 1 before it undoes.
    std::function<void(Desk&)> gesture;
    // The set requests one undo sends, and then one redo, in order.
    std::vector<wire::Op> undoWrites;
    std::vector<wire::Op> redoWrites;
    // Checked against before after the undo, and against after after the redo.
    std::vector<Value> values;
    // Anything else the model must show after undo (true) and redo (false).
    std::function<void(Desk&, bool undone)> check;
};

// Reads each cell so the model knows its current value. A step can only put back a value that was
// known, as the never-known bus gain case shows: its undo sends nothing and leaves 7000.
void ReadAll(MixerModel& m, std::initializer_list<Cell> cells) {
    for (const Cell& c : cells) m.Read(c);
}

// Monitor 0 gain cells of inputs 0 and 1, used together for the ganged drag.
const Cell kGain00{Param::MonitorGain, 0, 0};
const Cell kGain10{Param::MonitorGain, 1, 0};

const GestureCase kGestures[] = {
    {"a drag of 40 values is one write back",
     [](MixerModel& m) { ReadAll(m, {kGain00}); },
     [](Desk& d) {
         // The writes run from kUnity-100000 down to kUnity-4000000, since i=40 gives 40*100000.
         // Undo sends one gain write back to kUnity and redo one write of the last value, not 40
         // of each.
         d.Gesture([](MixerModel& m) {
             for (int i = 1; i <= 40; ++i) m.Write(kGain00, kUnity - i * 100000);
         });
     },
     {wire::op::kSetMonitorGain},
     {wire::op::kSetMonitorGain},
     {{"inputs.0.monitor.0.gain", kUnity, kUnity - 4000000}},
     nullptr},
    {"a ganged drag puts back both strips",
     [](MixerModel& m) { ReadAll(m, {kGain00, kGain10}); },
     [](Desk& d) {
         // Interleaved writes to both strips. Undo and redo each send one write per strip, two in
         // all.
         d.Gesture([](MixerModel& m) {
             for (int i = 1; i <= 40; ++i) {
                 m.Write(kGain00, kUnity - i * 100000);
                 m.Write(kGain10, kUnity - i * 100000);
             }
         });
     },
     {wire::op::kSetMonitorGain, wire::op::kSetMonitorGain},
     {wire::op::kSetMonitorGain, wire::op::kSetMonitorGain},
     {{"inputs.0.monitor.0.gain", kUnity, kUnity - 4000000},
      {"inputs.1.monitor.0.gain", kUnity, kUnity - 4000000}},
     nullptr},
    {"a mute",
     [](MixerModel& m) { ReadAll(m, {{Param::MonitorMute, 2, 4}}); },
     [](Desk& d) { d.Gesture([](MixerModel& m) { m.Write({Param::MonitorMute, 2, 4}, 1); }); },
     {wire::op::kSetMonitorMute},
     {wire::op::kSetMonitorMute},
     {{"inputs.2.monitor.4.mute", 0, 1}},
     nullptr},
    {"a solo, with the model's solo count",
     [](MixerModel& m) { ReadAll(m, {{Param::MonitorSolo, 3, 2}}); },
     [](Desk& d) {
         // The check expects SoloCount 0 after undo and 1 after redo, so undoing the solo also
         // puts back the model's count.
         d.Gesture([](MixerModel& m) {
             m.Write({Param::MonitorSolo, 3, 2}, 1);
         });
     },
     {wire::op::kSetMonitorSolo},
     {wire::op::kSetMonitorSolo},
     {{"inputs.3.monitor.2.solo", 0, 1}},
     [](Desk& d, bool undone) { EXPECT_EQ(d.model->SoloCount(), undone ? 0 : 1); }},
    {"a pan moved back and forth is its first value back",
     [](MixerModel& m) { ReadAll(m, {{Param::MonitorPan, 5, 0}}); },
     [](Desk& d) {
         // The pan reads 255 before the gesture, which passes 40 and 250 and ends at 127. Undo
         // writes 255 once and redo writes 127 once; neither sends an intermediate value.
         d.Gesture([](MixerModel& m) {
             m.Write({Param::MonitorPan, 5, 0}, 40);
             m.Write({Param::MonitorPan, 5, 0}, 250);
             m.Write({Param::MonitorPan, 5, 0}, 127);
         });
     },
     {wire::op::kSetMonitorPan},
     {wire::op::kSetMonitorPan},
     {{"inputs.5.monitor.0.pan", 255, 127}},
     nullptr},
    {"a name edit sends nothing and shows the old name",
     [](MixerModel& m) { m.SetName(NameKind::Bus, 3, "Wedge"); },
     [](Desk& d) { d.Gesture([](MixerModel& m) { m.SetName(NameKind::Bus, 3, "Drums"); }); },
     {},
     {},
     {},
     [](Desk& d, bool undone) {
         // Names stay in the model: neither undo nor redo sends a set request, and only the name
         // shown flips between Wedge and Drums.
         EXPECT_EQ(d.model->Name(NameKind::Bus, 3), undone ? "Wedge" : "Drums");
     }},
    {"a nominal level from the settings",
     [](MixerModel& m) {
         // Reading the level first makes it known, 0 here, so undo has a value to put back. After
         // the write, the interface state holds -2 while the model's Nominal reports 2.
         int32_t level = 0;
         m.GetOutputNominal(3, level);
     },
     [](Desk& d) { d.Gesture([](MixerModel& m) { m.SetOutputNominal(3, 2); }); },
     {wire::op::kSetOutputNominal},
     {wire::op::kSetOutputNominal},
     {{"busses.3.nominal", 0, -2}},
     [](Desk& d, bool undone) { EXPECT_EQ(d.model->Nominal(true, 3), undone ? 0 : 2); }},
    {"a gang button",
     nullptr,
     [](Desk& d) {
         // Disengaging pair 1 of input 2 sends no set request. Undo engages it again and redo
         // disengages it, which is seen only through GangEngaged.
         d.Gesture([](MixerModel& m) { m.SetGangEngaged(GangOwner::Input, 2, 1, false); });
     },
     {},
     {},
     {},
     [](Desk& d, bool undone) {
         EXPECT_EQ(d.model->GangEngaged(GangOwner::Input, 2, 1), undone);
     }},
    {"a change on a pair not displayed leaves the displayed pair",
     [](MixerModel& m) {
         // Bus 2 is displayed before the gesture touches monitor 8 of input 6 and pipe 7. The
         // check expects undo and redo to leave it displayed and to tell no DisplayedBus change.
         m.SetDisplayedBus(2);
         ReadAll(m, {{Param::PipeGain, 7, 0}, {Param::MonitorGain, 6, 8}});
     },
     [](Desk& d) {
         // Written monitor first, then pipe. Undo sends the pipe write first and the monitor write
         // second, the reverse of the gesture, while redo sends them in gesture order.
         d.Gesture([](MixerModel& m) {
             m.Write({Param::MonitorGain, 6, 8}, 5000);
             m.Write({Param::PipeGain, 7, 0}, 6000);
         });
     },
     {wire::op::kSetPipeOutGain, wire::op::kSetMonitorGain},
     {wire::op::kSetMonitorGain, wire::op::kSetPipeOutGain},
     {{"inputs.6.monitor.8.gain", 0, 5000}, {"pipes.7.gain", kUnity, 6000}},
     [](Desk& d, bool) {
         EXPECT_EQ(d.model->DisplayedBus(), 2);
         // told was cleared just before the undo or redo, so this looks only at changes that undo
         // or redo made.
         for (const Change& c : d.told) EXPECT_NE(c.kind, Change::Kind::DisplayedBus);
     }},
    {"a value never known is not put back, only set again",
     nullptr,
     [](Desk& d) { d.Gesture([](MixerModel& m) { m.Write({Param::BusGain, 4, 0}, 7000); }); },
     {},
     {wire::op::kSetBusOutGain},
     {{"busses.4.gain", 7000, 7000}},
     nullptr},
    {"reads, the bus switch and other origins in a gesture are not kept",
     [](MixerModel& m) { ReadAll(m, {{Param::BusGain, 1, 0}, {Param::BusMute, 1, 0}}); },
     [](Desk& d) {
         // Sets bus 1 gain on the device without going through the model. The state then holds
         // 1234 and keeps it through undo and redo, because the read inside the gesture is not
         // kept as a step.
         d.list.GetDevice(0)->SetBusOutGain(1, 1234);  // as from elsewhere
         d.Gesture([](MixerModel& m) {
             m.Read({Param::BusGain, 1, 0});
             // Switching the displayed bus inside a gesture is not undone: the check expects bus 4
             // after both undo and redo.
             m.SetDisplayedBus(4);
             // The only change kept in the step. Undo sends one bus mute write back to 0, and redo
             // one write back to 1.
             m.Write({Param::BusMute, 1, 0}, 1);
             {
                 // Writes under a Remote or Refresh origin are left out of the step, so
                 // pipes.0.mute stays 1 through undo and redo.
                 MixerModel::OriginScope remote(m, Origin::Remote);
                 m.Write({Param::PipeMute, 0, 0}, 1);
             }
             // This scope lasts to the end of the lambda, so it ends before EndGesture runs.
             MixerModel::OriginScope refresh(m, Origin::Refresh);
             m.Write({Param::PipeMute, 1, 0}, 1);
         });
     },
     {wire::op::kSetBusOutMute},
     {wire::op::kSetBusOutMute},
     {{"busses.1.mute", 0, 1}, {"busses.1.gain", 1234, 1234}, {"pipes.0.mute", 1, 1}},
     [](Desk& d, bool) { EXPECT_EQ(d.model->DisplayedBus(), 4); }},
};

// Converts an expected op list to the form Sets returns, keeping its order, so the two vectors
// compare element by element.
std::vector<std::pair<uint32_t, uint32_t>> OpsOf(const std::vector<wire::Op>& ops) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const wire::Op& op : ops) out.push_back(OpOf(op));
    return out;
}

TEST(HistoryGestures, OneUndoAndOneRedoSendExactlyTheirWrites) {
    for (const GestureCase& c : kGestures) {
        SCOPED_TRACE(c.name);
        Desk desk;
        // prepare runs outside any gesture, so its reads and its name or level settings must add
        // no step; the assert below expects exactly one.
        if (c.prepare) c.prepare(*desk.model);
        c.gesture(desk);
        ASSERT_EQ(desk.history->UndoCount(), 1u);
        // Clearing the tap and told here makes Sets and told show only what the undo did.
        desk.tap.Clear();
        desk.told.clear();
        ASSERT_TRUE(desk.history->Undo());
        EXPECT_EQ(desk.Sets(), OpsOf(c.undoWrites)) << "undo";
        for (const Value& v : c.values) EXPECT_EQ(desk.State(v.path), v.before) << v.path;
        // Every change undo made is told, with the history as its origin.
        for (const Change& told : desk.told) EXPECT_EQ(told.origin, Origin::History);
        if (c.check) c.check(desk, true);
        // With a single step, undo leaves nothing more to undo and one step to redo.
        EXPECT_FALSE(desk.history->CanUndo());
        EXPECT_TRUE(desk.history->CanRedo());

        desk.tap.Clear();
        desk.told.clear();
        ASSERT_TRUE(desk.history->Redo());
        EXPECT_EQ(desk.Sets(), OpsOf(c.redoWrites)) << "redo";
        for (const Value& v : c.values) EXPECT_EQ(desk.State(v.path), v.after) << v.path;
        for (const Change& told : desk.told) EXPECT_EQ(told.origin, Origin::History);
        if (c.check) c.check(desk, false);
        EXPECT_TRUE(desk.history->CanUndo());
        EXPECT_FALSE(desk.history->CanRedo());
        // Nothing undo or redo did became a step of its own.
        EXPECT_EQ(desk.history->UndoCount(), 1u);
    }
}

// On a model that mutes busses by pairs, the odd bus follows the even one:
// undo writes the even bus's mute once and the model sends both.
TEST(HistoryGestures, APairMuteIsPutBackWithOneWriteForThePair) {
    // A copy of the first table entry with only busPairMute set, so pair muting is the only
    // difference from the default Desk.
    ModelInfo pairMute = modelTable[0];
    pairMute.busPairMute = 1;
    Desk desk(pairMute);
    // Both busses of the pair are read, so their values are known before the gesture.
    desk.model->Read({Param::BusMute, 2, 0});
    desk.model->Read({Param::BusMute, 3, 0});
    desk.Gesture([](MixerModel& m) { m.Write({Param::BusMute, 2, 0}, 1); });
    // The write to bus 2 has muted bus 3 on the interface as well.
    ASSERT_EQ(desk.State("busses.3.mute"), 1);
    desk.tap.Clear();
    ASSERT_TRUE(desk.history->Undo());
    const auto busMute = OpOf(wire::op::kSetBusOutMute);
    EXPECT_EQ(desk.Sets(), decltype(desk.Sets())({busMute, busMute}));
    EXPECT_EQ(desk.State("busses.2.mute"), 0);
    EXPECT_EQ(desk.State("busses.3.mute"), 0);
    // Bus 4 is outside the pair and stays unmuted.
    EXPECT_EQ(desk.State("busses.4.mute"), 0);
}

TEST(HistorySteps, AtMost500AreKeptTheOldestDropped) {
    Desk desk;
    const Cell cell{Param::BusGain, 0, 0};
    desk.model->Read(cell);
    // 501 gestures write the values 1 through 501, each a step of its own. The undo count below
    // expects the cap History::kMaxSteps to stop at 500.
    for (int i = 1; i <= 501; ++i) desk.Gesture([&](MixerModel& m) { m.Write(cell, i); });
    EXPECT_EQ(desk.history->UndoCount(), History::kMaxSteps);
    int undone = 0;
    while (desk.history->Undo()) ++undone;
    EXPECT_EQ(undone, 500);
    // The first step (unity to 1) was dropped: undo stops at its value.
    EXPECT_EQ(desk.State("busses.0.gain"), 1);
    // Every step that was undone is now available to redo.
    EXPECT_EQ(desk.history->RedoCount(), 500u);
}

// between runs after one kept step that sets bus 5 gain to 3000. The two flags say what undo and
// redo must still allow, and canUndo also sets the expected UndoCount of 1 or 0.
struct StepCase {
    const char* name;
    std::function<void(Desk&)> between;  // after one step, before the undo
    bool canUndo;
    bool canRedo;
};

const StepCase kSteps[] = {
    {"an offline spell clears the history",
     [](Desk& d) {
         // A spell offline and back clears both undo and redo.
         d.model->SetOnline(false);
         d.model->SetOnline(true);
     },
     false, false},
    {"changes outside a gesture are not steps",
     [](Desk& d) { d.model->Write({Param::PipeGain, 1, 0}, 99); }, true, false},
    {"a gesture that changed nothing is no step",
     [](Desk& d) { d.Gesture([](MixerModel& m) { m.Write({Param::BusGain, 5, 0}, 3000); }); },
     true, false},
    {"a new step after an undo drops the redo",
     [](Desk& d) {
         // Undo moves the step to redo; the new gesture then drops it, leaving one undo step and
         // no redo.
         d.history->Undo();
         d.Gesture([](MixerModel& m) { m.Write({Param::BusGain, 6, 0}, 1); });
     },
     true, false},
};

TEST(HistorySteps, WhatKeepsAndWhatDropsSteps) {
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.name);
        Desk desk;
        // Read first, so the gain bus 5 had before is known and the step can put it back.
        desk.model->Read({Param::BusGain, 5, 0});
        desk.Gesture([](MixerModel& m) { m.Write({Param::BusGain, 5, 0}, 3000); });
        ASSERT_TRUE(desk.history->CanUndo());
        c.between(desk);
        EXPECT_EQ(desk.history->CanUndo(), c.canUndo);
        EXPECT_EQ(desk.history->CanRedo(), c.canRedo);
        EXPECT_EQ(desk.history->UndoCount(), c.canUndo ? 1u : 0u);
    }
}

TEST(HistorySteps, OfflineUndoSendsNothingAndKeepsTheStep) {
    Desk desk;
    desk.model->Read({Param::BusGain, 5, 0});
    desk.Gesture([](MixerModel& m) { m.Write({Param::BusGain, 5, 0}, 3000); });
    // Going offline without coming back keeps the step. Undo then returns false, sends no request
    // and leaves 3000 on the interface.
    desk.model->SetOnline(false);
    desk.tap.Clear();
    EXPECT_FALSE(desk.history->Undo());
    EXPECT_TRUE(desk.tap.Requests().empty());
    EXPECT_TRUE(desk.history->CanUndo());
    EXPECT_EQ(desk.State("busses.5.gain"), 3000);
}

}  // namespace
