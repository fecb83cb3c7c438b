// What the bound controls read and write: every control addresses the cell
// of the displayed bus (an input strip at bus 4 the send (input, 4), the
// playback pair pipes 4 and 5, the master busses 4 and 5), a bus switch
// only reads, and a user's change reaches exactly its own cell.
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

#include "console/controls/captionlabel.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gang.h"
#include "console/units/gainunits.h"
#include "desk.h"

namespace stripstest {
namespace {

// A distinct value for every cell, so a read from the wrong cell shows.
int32_t MonitorGain(int input, int bus) { return gain::DbToLinear(-(1 + input + 2 * bus)); }
int32_t MonitorPan(int input, int bus) { return (input * 20 + bus * 3) % 256; }
int32_t MonitorMute(int input, int bus) { return (input + bus) % 2; }
int32_t MonitorSolo(int input, int bus) { return (input + bus / 2) % 3 == 0; }
int32_t PipeGain(int pipe) { return gain::DbToLinear(-(3 + pipe)); }
int32_t PipeMute(int pipe) { return pipe % 3 == 1; }
int32_t BusGain(int bus) { return gain::DbToLinear(-(20 + bus)); }
int32_t BusMute(int bus) { return bus % 2; }

void SeedEveryCell(FakeHost& host, CVelk1394& d) {
    const int n = host.Model().busCount;
    for (int a = 0; a < n; ++a) {
        d.SetPipeOutGain(a, PipeGain(a));
        d.SetPipeOutMute(a, PipeMute(a));
        d.SetBusOutGain(a, BusGain(a));
        d.SetBusOutMute(a, BusMute(a));
        for (int bus = 0; bus < n; ++bus) {
            d.SetMonitorGain(a, bus, MonitorGain(a, bus));
            d.SetMonitorPan(a, bus, MonitorPan(a, bus));
            d.SetMonitorMute(a, bus, MonitorMute(a, bus));
            d.SetMonitorSolo(a, bus, MonitorSolo(a, bus));
        }
    }
}

using Address = std::tuple<uint32_t, uint32_t, int32_t, int32_t>;  // category, code, p1, p2

Address Of(const wire::Op& op, int32_t p1, int32_t p2 = 0) { return {op.category, op.code, p1, p2}; }

// The reads a switch to `bus` must make, and no others.
std::vector<Address> ReadsOfSwitch(int inputs, int bus) {
    using namespace wire::op;
    std::vector<Address> out;
    for (int i = 0; i < inputs; ++i)
        for (const wire::Op* op : {&kGetMonitorPan, &kGetMonitorSolo, &kGetMonitorMute, &kGetMonitorGain})
            out.push_back(Of(*op, i, bus));
    for (int side = 0; side < 2; ++side)
        for (const wire::Op* op : {&kGetPipeOutMute, &kGetPipeOutGain, &kGetBusOutGain, &kGetBusOutMute})
            out.push_back(Of(*op, bus + side));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Address> Seen(const TapLink& tap) {
    std::vector<Address> out;
    for (const Request& r : tap.Blocks()) {
        const bool monitor = r.category == wire::kCatMonitor;
        out.emplace_back(r.category, r.code, r.params[0], monitor ? r.params[1] : 0);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(StripBindings, ABusSwitchReadsEveryControlFromItsCellAndWritesNothing) {
    struct Row {
        uint32_t model;
        uint16_t bus;
    };
    // Bus 0 is the bus already shown: switching to it reads everything again.
    const Row rows[] = {{wire::kModelCodeCB8, 0}, {wire::kModelCodeCB8, 4},
                        {wire::kModelCodeCB8, 8}, {wire::kModelCodeCB12, 10}};
    for (const Row& row : rows) {
        Desk desk(row.model, SeedEveryCell);
        const std::string before = desk.sim.StateJson();
        desk.SelectBus(row.bus);
        const int bus = row.bus;
        const std::string where = "model " + std::to_string(row.model) + " bus " + std::to_string(bus);

        EXPECT_EQ(Seen(desk.tap), ReadsOfSwitch(desk.InputCount(), bus)) << where;
        EXPECT_EQ(desk.sim.StateJson(), before) << where;
        for (int i = 0; i < desk.InputCount(); ++i) {
            const CBusInStrip& s = desk.inputs[size_t(i)];
            EXPECT_EQ(s.fader->GainLinear(), MonitorGain(i, bus)) << where << " input " << i;
            EXPECT_EQ(s.faderReadout->text(), QString::number(gain::LinearToDb(MonitorGain(i, bus))));
            EXPECT_EQ(s.panKnob->Value(), MonitorPan(i, bus)) << where << " input " << i;
            EXPECT_EQ(s.mute->Down(), MonitorMute(i, bus) != 0) << where << " input " << i;
            EXPECT_EQ(s.solo->Down(), MonitorSolo(i, bus) != 0) << where << " input " << i;
        }
        for (int side = 0; side < 2; ++side) {
            const CPipeOutStrip& p = desk.playback[size_t(side)];
            EXPECT_EQ(p.channel, bus + side) << where;
            EXPECT_EQ(p.fader->GainLinear(), PipeGain(bus + side)) << where;
            EXPECT_EQ(p.mute->Down(), PipeMute(bus + side) != 0) << where;
            EXPECT_EQ(p.pairLabel->FrameIndex(), bus / 2) << where;
            EXPECT_EQ(desk.master->faders[side]->GainLinear(), BusGain(bus + side)) << where;
            EXPECT_EQ(desk.master->mutes[side]->Down(), BusMute(bus + side) != 0) << where;
        }
        EXPECT_EQ(desk.master->busLabel->FrameIndex(), bus / 2) << where;
    }
}

// With busses 4 and 5 shown and every gang released, a change the user
// makes on one control is one write, to that control's own cell.
TEST(StripBindings, AChangeIsWrittenToTheCellOfTheShownBus) {
    struct Row {
        const char* name;
        void (*act)(Desk&);
        const wire::Op& op;
        int32_t p1, p2;  // p2 only for monitor cells
        const char* state;
        int32_t (*shown)(Desk&);  // the value the control shows and must have sent
    };
    const Row rows[] = {
        {"input fader key", [](Desk& d) { QTest::keyClick(d.inputs[3].fader, Qt::Key_Down); },
         wire::op::kSetMonitorGain, 3, 4, "inputs.3.monitor.4.gain",
         [](Desk& d) { return d.inputs[3].fader->GainLinear(); }},
        {"input mute click", [](Desk& d) { QTest::mouseClick(d.inputs[3].mute, Qt::LeftButton); },
         wire::op::kSetMonitorMute, 3, 4, "inputs.3.monitor.4.mute",
         [](Desk& d) { return int32_t(d.inputs[3].mute->Down()); }},
        {"input solo click", [](Desk& d) { QTest::mouseClick(d.inputs[3].solo, Qt::LeftButton); },
         wire::op::kSetMonitorSolo, 3, 4, "inputs.3.monitor.4.solo",
         [](Desk& d) { return int32_t(d.inputs[3].solo->Down()); }},
        {"pan double-click centres", [](Desk& d) { QTest::mouseDClick(d.inputs[3].panKnob, Qt::LeftButton); },
         wire::op::kSetMonitorPan, 3, 4, "inputs.3.monitor.4.pan",
         [](Desk& d) { return d.inputs[3].panKnob->Value(); }},
        {"right playback fader key", [](Desk& d) { QTest::keyClick(d.playback[1].fader, Qt::Key_PageDown); },
         wire::op::kSetPipeOutGain, 5, 0, "pipes.5.gain",
         [](Desk& d) { return d.playback[1].fader->GainLinear(); }},
        {"left playback mute click", [](Desk& d) { QTest::mouseClick(d.playback[0].mute, Qt::LeftButton); },
         wire::op::kSetPipeOutMute, 4, 0, "pipes.4.mute",
         [](Desk& d) { return int32_t(d.playback[0].mute->Down()); }},
        {"left master fader key", [](Desk& d) { QTest::keyClick(d.master->faders[0], Qt::Key_Down); },
         wire::op::kSetBusOutGain, 4, 0, "busses.4.gain",
         [](Desk& d) { return d.master->faders[0]->GainLinear(); }},
        {"right master mute click", [](Desk& d) { QTest::mouseClick(d.master->mutes[1], Qt::LeftButton); },
         wire::op::kSetBusOutMute, 5, 0, "busses.5.mute",
         [](Desk& d) { return int32_t(d.master->mutes[1]->Down()); }},
    };
    for (const Row& row : rows) {
        Desk desk(wire::kModelCodeCB8, [](FakeHost&, CVelk1394& d) { AllGainsAtUnity(d, 12); });
        desk.SelectBus(4);
        for (TGang* g : {desk.inputs[2].gangButton, desk.playback[0].gangButton, desk.master->gangButton})
            if (g->Engaged()) QTest::mouseClick(g, Qt::LeftButton);  // the model's gang off
        desk.tap.Clear();
        const std::string before = desk.sim.StateJson();

        row.act(desk);

        const std::vector<Request> writes = Writes(desk.tap);
        ASSERT_EQ(writes.size(), 1u) << row.name;
        EXPECT_TRUE(writes[0].Is(row.op)) << row.name;
        EXPECT_EQ(writes[0].params[0], row.p1) << row.name;
        if (row.op.category == wire::kCatMonitor) {
            EXPECT_EQ(writes[0].params[1], row.p2) << row.name;
        }
        EXPECT_NE(desk.sim.StateJson(), before) << row.name << ": the value did not change";
        EXPECT_EQ(desk.State(row.state), row.shown(desk)) << row.name;
    }
}

// The interface may answer any non-zero word for a switch that is on.
TEST(StripBindings, ANonZeroAnswerShowsASwitchOn) {
    struct Row {
        const char* name;
        const wire::Op& get;
        size_t resultWord;
        CBmpButton* (*control)(Desk&);
    };
    const Row rows[] = {
        {"input solo", wire::op::kGetMonitorSolo, wire::kWordParam3, [](Desk& d) -> CBmpButton* { return d.inputs[3].solo; }},
        {"input mute", wire::op::kGetMonitorMute, wire::kWordParam3, [](Desk& d) -> CBmpButton* { return d.inputs[3].mute; }},
        {"playback mute", wire::op::kGetPipeOutMute, wire::kWordParam2, [](Desk& d) -> CBmpButton* { return d.playback[1].mute; }},
        {"master mute", wire::op::kGetBusOutMute, wire::kWordParam2, [](Desk& d) -> CBmpButton* { return d.master->mutes[1]; }},
    };
    for (const Row& row : rows) {
        Desk desk(wire::kModelCodeCB8);
        ASSERT_FALSE(row.control(desk)->Down()) << row.name;
        desk.tap.OnReply([&row](const Request& r, uint8_t* reply, uint32_t) {
            if (r.Is(row.get)) wire::PutWord(reply, row.resultWord, 7);
        });
        desk.SelectBus(4);
        EXPECT_TRUE(row.control(desk)->Down()) << row.name;
        EXPECT_EQ(row.control(desk)->FrameIndex(), 2) << row.name << ": the on frame";
    }
}

// A model that mutes its busses by pairs shows one fader and mute for the
// pair; its mute switches both busses.
TEST(StripBindings, APairMuteSwitchesBothBussesOfThePair) {
    struct Row {
        uint8_t busPairMute;
        std::vector<int32_t> mutedBusses;
        std::vector<uint8_t> savedGangs;
    };
    // The gang of busses 4 and 5 is released where there is one; without
    // a gang button the memory is saved as it was made.
    const Row rows[] = {{0, {4}, {1, 1, 0, 1, 1}}, {1, {4, 5}, {1, 1, 1, 1, 1}}};
    for (const Row& row : rows) {
        Desk desk(wire::kModelCodeCB8, [&row](FakeHost& h, CVelk1394&) { h.model.busPairMute = row.busPairMute; });
        EXPECT_EQ(desk.master->TwoBusses(), row.busPairMute == 0);
        EXPECT_EQ(desk.master->gangButton != nullptr, row.busPairMute == 0);
        desk.SelectBus(4);
        if (desk.master->gangButton) QTest::mouseClick(desk.master->gangButton, Qt::LeftButton);
        desk.tap.Clear();
        QTest::mouseClick(desk.master->mutes[0], Qt::LeftButton);
        std::vector<int32_t> written;
        for (const Request& r : Writes(desk.tap)) {
            EXPECT_TRUE(r.Is(wire::op::kSetBusOutMute));
            EXPECT_EQ(r.params[1], 1);
            written.push_back(r.params[0]);
        }
        EXPECT_EQ(written, row.mutedBusses) << int(row.busPairMute);
        EXPECT_EQ(desk.State("busses.5.mute"), row.busPairMute);
        uint8_t saved[5] = {};
        EXPECT_TRUE(desk.master->SaveGangs(saved, 5));
        EXPECT_EQ(std::vector<uint8_t>(saved, saved + 5), row.savedGangs);
    }
}

// A change the model makes for someone other than the control (a session,
// a remote, an undo) shows on the control of that cell at once, with only
// the model's own write on the wire; the controls of other cells, and of
// the same parameter on a bus not displayed, stay as they were.
TEST(StripBindings, AChangeMadeThroughTheModelShowsOnItsControlAlone) {
    using mixer::Cell;
    using mixer::Param;
    struct Row {
        const char* name;
        Cell cell;
        int32_t value;
        std::function<bool(Desk&)> shown;
    };
    const int32_t gain6 = gain::DbToLinear(-6);
    const Row rows[] = {
        {"input fader", {Param::MonitorGain, 3, 4}, gain6,
         [](Desk& d) { return d.inputs[3].fader->GainDb() == -6 && d.inputs[3].faderReadout->text() == "-6"; }},
        {"input pan", {Param::MonitorPan, 2, 4}, 255, [](Desk& d) { return d.inputs[2].panKnob->Value() == 255; }},
        {"input mute", {Param::MonitorMute, 5, 4}, 1, [](Desk& d) { return d.inputs[5].mute->Down(); }},
        {"input solo", {Param::MonitorSolo, 0, 4}, 1, [](Desk& d) { return d.inputs[0].solo->Down(); }},
        {"playback fader", {Param::PipeGain, 5, 0}, gain6, [](Desk& d) { return d.playback[1].fader->GainDb() == -6; }},
        {"playback mute", {Param::PipeMute, 4, 0}, 1, [](Desk& d) { return d.playback[0].mute->Down(); }},
        {"master fader", {Param::BusGain, 4, 0}, gain6, [](Desk& d) { return d.master->faders[0]->GainDb() == -6; }},
        {"master mute", {Param::BusMute, 5, 0}, 1, [](Desk& d) { return d.master->mutes[1]->Down(); }},
    };
    for (const Row& row : rows) {
        Desk desk(wire::kModelCodeCB8);
        AllGainsAtUnity(*desk.device, 10);
        desk.SelectBus(4);
        const QImage before = desk.window.grab().toImage();
        desk.tap.Clear();
        // The same parameter on a bus not displayed changes nothing shown.
        Cell hidden = row.cell;
        if (mixer::IsMonitor(hidden.param))
            hidden.bus = 0;
        else
            hidden.channel = uint16_t(hidden.channel - 4);
        desk.mixer->Write(hidden, row.value);
        EXPECT_EQ(desk.window.grab().toImage(), before) << row.name;

        desk.mixer->Write(row.cell, row.value);
        EXPECT_TRUE(row.shown(desk)) << row.name;
        EXPECT_NE(desk.window.grab().toImage(), before) << row.name << ": drawn";
        EXPECT_EQ(Writes(desk.tap).size(), 2u) << row.name << ": the model's writes only";
        EXPECT_EQ(desk.tap.Requests().size(), 2u) << row.name << ": and no reads";
    }
}

// A gang state the model takes (a session load) shows on the button of the
// displayed pair only.
TEST(StripBindings, AGangStateGivenToTheModelShowsOnTheDisplayedPair) {
    Desk desk(wire::kModelCodeCB8);
    desk.SelectBus(4);
    desk.mixer->SetGangEngaged(mixer::GangOwner::Input, 2, 1, false);
    EXPECT_TRUE(desk.inputs[2].gangButton->Engaged()) << "pair 1 is not displayed";
    desk.mixer->SetGangEngaged(mixer::GangOwner::Input, 2, 2, false);
    EXPECT_FALSE(desk.inputs[2].gangButton->Engaged());
    EXPECT_TRUE(desk.inputs[0].gangButton->Engaged());
    desk.mixer->SetGangEngaged(mixer::GangOwner::Master, 0, 2, false);
    EXPECT_FALSE(desk.master->gangButton->Engaged());
    desk.SelectBus(2);
    EXPECT_FALSE(desk.inputs[2].gangButton->Engaged()) << "pair 1 as the model keeps it";
    EXPECT_TRUE(desk.master->gangButton->Engaged());
}

}  // namespace
}  // namespace stripstest
