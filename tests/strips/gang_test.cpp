// The gangs of the stereo pairs: input pair 2/3, the playback pair and the
// master pair. A linked fader carries its partner by the same change of
// fader value and a linked mute sets its partner to its own state, in the
// hardware too; Shift inverts the link; the button's state is kept per bus
// pair; solos and pans are never linked.
#include <QTest>
#include <gtest/gtest.h>

#include "console/units/gainunits.h"
#include "console/controls/gang.h"
#include "desk.h"
#include "platform/keystate.h"

namespace stripstest {
namespace {

// One pair of the desk with busses 2 and 3 shown.
struct Pair {
    const char* name;
    CBmpFader* (*fader)(Desk&, int side);
    TMute* (*mute)(Desk&, int side);
    TGang* (*gang)(Desk&);
    bool (*save)(Desk&, uint8_t*, int);
    bool (*load)(Desk&, const uint8_t*, int);
    const char* gainPath[2];
    const char* mutePath[2];
};

const Pair kPairs[] = {
    {"input pair 2/3", [](Desk& d, int s) -> CBmpFader* { return d.inputs[2 + s].fader; },
     [](Desk& d, int s) -> TMute* { return d.inputs[2 + s].mute; },
     [](Desk& d) { return d.inputs[2].gangButton; },
     [](Desk& d, uint8_t* to, int n) { return d.inputs[2].SaveGangs(to, n); },
     [](Desk& d, const uint8_t* from, int n) { return d.inputs[2].LoadGangs(from, n); },
     {"inputs.2.monitor.2.gain", "inputs.3.monitor.2.gain"},
     {"inputs.2.monitor.2.mute", "inputs.3.monitor.2.mute"}},
    {"playback pair", [](Desk& d, int s) -> CBmpFader* { return d.playback[s].fader; },
     [](Desk& d, int s) -> TMute* { return d.playback[s].mute; },
     [](Desk& d) { return d.playback[0].gangButton; },
     [](Desk& d, uint8_t* to, int n) { return d.playback[0].SaveGangs(to, n); },
     [](Desk& d, const uint8_t* from, int n) { return d.playback[0].LoadGangs(from, n); },
     {"pipes.2.gain", "pipes.3.gain"}, {"pipes.2.mute", "pipes.3.mute"}},
    {"master pair", [](Desk& d, int s) -> CBmpFader* { return d.master->faders[s]; },
     [](Desk& d, int s) -> TMute* { return d.master->mutes[s]; },
     [](Desk& d) { return d.master->gangButton; },
     [](Desk& d, uint8_t* to, int n) { return d.master->SaveGangs(to, n); },
     [](Desk& d, const uint8_t* from, int n) { return d.master->LoadGangs(from, n); },
     {"busses.2.gain", "busses.3.gain"}, {"busses.2.mute", "busses.3.mute"}},
};

class GangTest : public ::testing::Test {
protected:
    GangTest() : desk(wire::kModelCodeCB8) { desk.SelectBus(2); }

    // Grabs the thumb 5 rows below its top and drags it to the place of
    // fader value `value` (the nearest the pixels allow).
    static void DragTo(CBmpFader& f, int32_t value) {
        const int grab = 5;
        const int to = gain::ValueToPosition(value, 0, f.TravelBottom()) + grab;
        QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, f.Position() + grab));
        QTest::mouseMove(&f, QPoint(13, to));
        QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, to));
    }

    Desk desk;
};

// Faders at 800 and 600: dragging one to 900 takes the other to 700, and
// dragging it back to 800 returns the other to 600. The pixels of the
// travel decide the exact values reached; the partner keeps the offset.
TEST_F(GangTest, ALinkedFaderCarriesItsPartnerByTheSameFaderValue) {
    for (const Pair& pair : kPairs) {
        for (int dragged = 0; dragged < 2; ++dragged) {
            CBmpFader& moved = *pair.fader(desk, dragged);
            CBmpFader& partner = *pair.fader(desk, 1 - dragged);
            moved.SetValue(800);
            partner.SetValue(600);
            const std::string where = std::string(pair.name) + (dragged ? ", right" : ", left");
            for (int32_t target : {900, 800}) {
                DragTo(moved, target);
                EXPECT_NEAR(moved.Value(), target, 5) << where;
                EXPECT_EQ(partner.Value(), 600 + moved.Value() - 800) << where << " to " << target;
                EXPECT_EQ(desk.State(pair.gainPath[1 - dragged]), partner.GainLinear()) << where;
                EXPECT_EQ(desk.State(pair.gainPath[dragged]), moved.GainLinear()) << where;
            }
        }
    }
}

TEST_F(GangTest, ShiftInvertsTheLinkForTheStep) {
    struct Row {
        bool engaged;
        bool shift;
        bool partnerMoves;
    };
    const Row rows[] = {{true, false, true}, {true, true, false}, {false, true, true}, {false, false, false}};
    for (const Pair& pair : kPairs) {
        for (const Row& row : rows) {
            CBmpFader& moved = *pair.fader(desk, 0);
            CBmpFader& partner = *pair.fader(desk, 1);
            moved.SetValue(800);
            partner.SetValue(600);
            // A click on the gang button sets the model's gang, which the
            // strips follow.
            TGang* gang = pair.gang(desk);
            if (gang->Engaged() != row.engaged) QTest::mouseClick(gang, Qt::LeftButton);
            ASSERT_EQ(gang->Engaged(), row.engaged);
            platform::ScopedHeldModifiers held(row.shift ? Qt::ShiftModifier : Qt::NoModifier);
            DragTo(moved, 500);
            const std::string where = std::string(pair.name) + (row.engaged ? " engaged" : " released") +
                                      (row.shift ? " with Shift" : "");
            EXPECT_EQ(partner.Value(), row.partnerMoves ? 600 + moved.Value() - 800 : 600) << where;
            EXPECT_EQ(desk.State(pair.gainPath[1]), partner.GainLinear()) << where;
        }
    }
}

// Either member's click carries the other, the right member through the
// left member's button.
TEST_F(GangTest, ALinkedMuteSetsItsPartnerToItsOwnState) {
    for (const Pair& pair : kPairs) {
        for (int clicked = 0; clicked < 2; ++clicked) {
            TMute& mute = *pair.mute(desk, clicked);
            TMute& partner = *pair.mute(desk, 1 - clicked);
            for (bool expected : {true, false}) {
                QTest::mouseClick(&mute, Qt::LeftButton);
                const std::string where = std::string(pair.name) + (clicked ? ", right" : ", left");
                EXPECT_EQ(mute.Down(), expected) << where;
                EXPECT_EQ(partner.Down(), expected) << where;
                EXPECT_EQ(desk.State(pair.mutePath[1 - clicked]), int64_t(expected)) << where;
            }
        }
    }
}

TEST_F(GangTest, TheGangStateIsKeptPerBusPair) {
    for (const Pair& pair : kPairs) {
        desk.SelectBus(0);
        TGang& gang = *pair.gang(desk);
        ASSERT_TRUE(gang.Engaged()) << pair.name;
        QTest::mouseClick(&gang, Qt::LeftButton);
        ASSERT_FALSE(gang.Engaged()) << pair.name;

        desk.SelectBus(0);  // the pair already shown keeps its state
        EXPECT_FALSE(gang.Engaged()) << pair.name;
        desk.SelectBus(2);
        EXPECT_TRUE(gang.Engaged()) << pair.name;
        desk.SelectBus(0);
        EXPECT_FALSE(gang.Engaged()) << pair.name;

        uint8_t saved[5] = {};
        EXPECT_TRUE(pair.save(desk, saved, 5)) << pair.name;
        EXPECT_EQ(std::vector<uint8_t>(saved, saved + 5), (std::vector<uint8_t>{0, 1, 1, 1, 1})) << pair.name;

        const uint8_t session[5] = {1, 0, 1, 1, 0};
        EXPECT_TRUE(pair.load(desk, session, 5)) << pair.name;
        EXPECT_TRUE(gang.Engaged()) << pair.name << ": pair 0 of the session";
        desk.SelectBus(2);
        EXPECT_FALSE(gang.Engaged()) << pair.name << ": pair 1 of the session";
        desk.SelectBus(8);
        EXPECT_FALSE(gang.Engaged()) << pair.name << ": pair 4 of the session";
    }
}

// The right member holds no gang memory; the memory is as long as the
// model has bus pairs, all engaged, and no more is copied.
TEST(GangMemory, ANewPairIsEngagedOnEveryBusPairOfTheModel) {
    struct Row {
        uint32_t model;
        size_t pairs;
    };
    for (const Row& row : {Row{wire::kModelCodeCB8, 5}, Row{wire::kModelCodeCB12, 6}}) {
        Desk desk(row.model);
        for (const Pair& pair : kPairs) {
            std::vector<uint8_t> saved(8, 0xEE);
            ASSERT_TRUE(pair.save(desk, saved.data(), 8)) << pair.name;
            std::vector<uint8_t> expected(row.pairs, 1);
            expected.resize(8, 0xEE);
            EXPECT_EQ(saved, expected) << pair.name << " on model " << row.model;
        }
        uint8_t none[1] = {};
        EXPECT_FALSE(desk.inputs[3].SaveGangs(none, 1));
        EXPECT_FALSE(desk.inputs[3].LoadGangs(none, 1));
        EXPECT_FALSE(desk.playback[1].SaveGangs(none, 1));
    }
}

TEST_F(GangTest, SolosAndPansOfAGangedPairStayIndependent) {
    ASSERT_TRUE(desk.inputs[2].gangButton->Engaged());
    const int64_t rightPan = desk.State("inputs.3.monitor.2.pan");
    QTest::mouseClick(desk.inputs[2].solo, Qt::LeftButton);
    QTest::mouseDClick(desk.inputs[2].panKnob, Qt::LeftButton);
    EXPECT_EQ(desk.State("inputs.2.monitor.2.solo"), 1);
    EXPECT_EQ(desk.State("inputs.2.monitor.2.pan"), wire::kPanCentre);
    EXPECT_EQ(desk.State("inputs.3.monitor.2.solo"), 0);
    EXPECT_EQ(desk.State("inputs.3.monitor.2.pan"), rightPan);
    EXPECT_NE(rightPan, wire::kPanCentre);
    EXPECT_FALSE(desk.inputs[3].solo->Down());
    EXPECT_EQ(desk.inputs[3].panKnob->Value(), rightPan);
}

}  // namespace
}  // namespace stripstest
