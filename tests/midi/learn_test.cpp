// MIDI learn through the transport seam over an engine on a simulated CB8:
// each kind of control learnt and then working its cell on the interface,
// with the cell's changes shown back on it; a control of the desk touched
// first; a control bound again; and the bindings in Mixquill.conf.
#include "console/midi/learnsurface.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/midi/learntarget.h"
#include "console/midi/midicontrol.h"
#include "console/midi/midivalues.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/midi/emulated_surface.h"
#include "tests/midi/jack_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using Bytes = std::vector<uint8_t>;
using mixer::Cell;
using mixer::Param;
// Full scale for a gain cell, 1 << 24; the cases below expect a control moved to the top of its
// travel to leave this value on the interface.
constexpr int32_t kUnity = 16777216;

// Each test gets its own simulated CB8 with its flash file in a fresh temporary directory, an
// engine opened over it, and a learn surface fed by an emulated port instead of a real MIDI
// system.
class LearnTest : public testing::Test {
protected:
    LearnTest() : port(clock) {
        auto list = std::make_unique<CVelk1394List>(link);
        CVelk1394* device = list->GetDevice(0);
        EXPECT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        engine.Mixer().SelectBus(0);
        // The learn surface is built only after the engine has opened the device and selected bus
        // 0, so the mixer model it binds against already holds the interface's cells.
        learn = std::make_unique<midi::LearnSurface>(engine.Mixer(), port);
    }
    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim.StateJson(), path).value_or(-1);
    }
    void DeskWrite(const Cell& cell, int32_t value) {
        // The scope marks the write as coming from the desk, as a user's move there would be, and
        // one gesture keeps it a single history step.
        mixer::MixerModel::OriginScope scope(engine.Mixer(), mixer::Origin::Desk);
        engine.History().BeginGesture();
        engine.Mixer().Write(cell, value);
        engine.History().EndGesture();
    }
    void Send(const std::vector<Bytes>& messages) {
        // Each message reaches the surface as its own delivery, in order, the way a controller
        // sends one message at a time.
        for (const Bytes& b : messages) port.Bytes(b);
    }

    testsupport::TempDir dir{"coralbeam-midi-learn"};
    coralsim::Interface sim{coralsim::Model::CB8, "01-learn", dir.Path() / "01-learn.flash"};
    driver::InProcessLink link{{&sim}};
    testsupport::TestClock clock;
    testsupport::EmulatedSurface port;
    engine::Engine engine;
    std::unique_ptr<midi::LearnSurface> learn;
};

// Each kind of control: the messages that learn it, the messages that then
// move its cell, the value the interface holds after them, and what a desk
// change of the cell sends back to it.
TEST_F(LearnTest, EachKindOfControlIsLearntWorksItsCellAndShowsItsChanges) {
    const struct {
        const char* name;
        const char* address;
        // A path into the simulator's state JSON, read through State().
        const char* state;  // of the cell on the interface
        std::vector<Bytes> learnIt, move;
        int64_t after;
        int32_t deskValue;
        std::vector<Bytes> feedback;
    } cases[] = {
        {"a 7-bit knob on a fader", "/input/2/bus/1/fader", "inputs.1.monitor.0.gain",
         {{0xB0, 7, 1}, {0xB0, 7, 2}, {0xB0, 7, 3}, {0xB0, 7, 4}, {0xB0, 7, 5}, {0xB0, 7, 6}},
         {{0xB0, 7, 127}}, kUnity, 0, {{0xB0, 7, 0}}},
        {"a 14-bit fader on a bus", "/bus/3/gain", "busses.2.gain",
         {{0xB1, 3, 10}, {0xB1, 35, 1}, {0xB1, 3, 11}, {0xB1, 3, 12}, {0xB1, 3, 13}, {0xB1, 3, 14}, {0xB1, 3, 15}},
         {{0xB1, 3, 127}, {0xB1, 35, 127}}, kUnity, 0, {{0xB1, 3, 0}, {0xB1, 35, 0}}},
        {"an NRPN on a pipe", "/pipe/1/gain", "pipes.0.gain",
         {{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 1}},
         {{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 127}, {0xB0, 38, 127}}, kUnity, 0,
         {{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 0}, {0xB0, 38, 0}}},
        {"an encoder on a pan", "/input/1/bus/1/pan", "inputs.0.monitor.0.pan",
         {{0xB0, 20, 127}, {0xB0, 20, 127}, {0xB0, 20, 127}, {0xB0, 20, 127}, {0xB0, 20, 127}, {0xB0, 20, 127}},
         {{0xB0, 20, 125}}, midi::PanAfterSteps(midi::kPanCentre, -3), midi::kPanRight, {{0xB0, 20, 127}}},
        {"a button on a mute", "/input/3/bus/1/mute", "inputs.2.monitor.0.mute", {{0x90, 36, 100}},
         {{0x90, 36, 100}, {0x80, 36, 0}}, 1, 0, {{0x90, 36, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cell = midi::CellOfAddress(engine.Mixer().Model(), c.address);
        ASSERT_TRUE(cell);
        // The encoder case moves by relative steps, so the pan is first put at centre to make its
        // result known: three steps left of centre.
        if (cell->param == Param::MonitorPan) DeskWrite(*cell, midi::kPanCentre);
        // Learning starts with the target address given, so the surface waits only for MIDI.
        learn->BeginLearn(c.address);
        Send(c.learnIt);
        // Back at Idle means the learn messages were enough to tell the kind of control. A button
        // is known from one note-on, while the 7-bit knob needs six values on one controller.
        ASSERT_EQ(learn->LearnState(), midi::LearnSurface::State::Idle) << "learnt";
        ASSERT_FALSE(learn->Bindings().empty());
        EXPECT_EQ(learn->Bindings().back().address, c.address);
        Send(c.move);
        // With CC 7 at 127 the 7-bit knob gives kUnity. In the 14-bit case CC 3 and its LSB
        // partner CC 35 (3 + 32) both at 127 give the top. The encoder's 125 is read as three
        // steps left.
        EXPECT_EQ(State(c.state), c.after);
        port.Clear();
        // The desk write goes back out through the binding, in the control's own form: both halves
        // for 14-bit, the full NRPN select-and-data run, and a note with velocity 0 for the
        // button.
        DeskWrite(*cell, c.deskValue);
        std::vector<Bytes> sent;
        for (const auto& s : port.sent) sent.push_back(s.bytes);
        EXPECT_EQ(sent, c.feedback) << "the desk's change shown on the control";
    }
    // Five cases on five different addresses leave five bindings, one each.
    EXPECT_EQ(learn->Bindings().size(), 5u);
}

TEST_F(LearnTest, ADeskControlTouchedFirstIsTheOneBound) {
    learn->BeginLearn();
    // Learning with no address first waits for a desk control to be touched.
    EXPECT_EQ(learn->LearnState(), midi::LearnSurface::State::WaitingForDesk);
    Send({{0xB0, 1, 64}});
    // MIDI that arrives before any desk control is touched binds nothing.
    EXPECT_TRUE(learn->Bindings().empty()) << "nothing to bind before a control was touched";
    DeskWrite({Param::MonitorSolo, 5, 2}, 0);  // a partner moved first, as a gang does
    // The address expected below is this second write's cell: index 4 on bus index 2, shown
    // 1-based as /input/5/bus/3.
    DeskWrite({Param::MonitorSolo, 4, 2}, 1);
    // Pending Qt events are run before the state is checked, so the desk change has been taken up
    // by then.
    QCoreApplication::processEvents();
    EXPECT_EQ(learn->LearnState(), midi::LearnSurface::State::WaitingForMidi);
    EXPECT_EQ(learn->LearnAddress(), "/input/5/bus/3/solo");
    Send({{0x90, 40, 1}});
    ASSERT_EQ(learn->Bindings().size(), 1u);
    // Text gives the kind, the 1-based MIDI channel (status 0x90 is channel 1) and the note
    // number.
    EXPECT_EQ(midi::learn::Text(learn->Bindings()[0].control), "toggle 1 40");
    Send({{0x90, 40, 1}});
    // The desk set the solo to 1, so the bound button's next press turns it off.
    EXPECT_EQ(engine.Mixer().Value({Param::MonitorSolo, 4, 2}), 0) << "the button toggles it off";
}

TEST_F(LearnTest, AKnobNudgedOnceIsBoundAfterAQuietSpellAndBindingAgainReplaces) {
    learn->BeginLearn("/input/1/bus/1/fader");
    Send({{0xB0, 9, 40}});
    EXPECT_EQ(learn->LearnState(), midi::LearnSurface::State::WaitingForMidi);
    // The single nudge is not enough on its own. The binding is made once kQuietMs pass with no
    // more MIDI, and the wait allows up to ten such spells.
    ASSERT_TRUE(testsupport::WaitFor([&] { return learn->LearnState() == midi::LearnSurface::State::Idle; },
                                     midi::LearnSurface::kQuietMs * 10));
    ASSERT_EQ(learn->Bindings().size(), 1u);
    EXPECT_EQ(midi::learn::Text(learn->Bindings()[0].control), "cc7 1 9");

    learn->BeginLearn("/input/2/bus/1/fader");
    Send({{0xB0, 9, 1}, {0xB0, 9, 2}, {0xB0, 9, 3}, {0xB0, 9, 4}, {0xB0, 9, 5}, {0xB0, 9, 6}});
    // Binding a control that is already bound moves its binding to the new address instead of
    // adding a second one.
    ASSERT_EQ(learn->Bindings().size(), 1u) << "the knob moves one cell";
    EXPECT_EQ(learn->Bindings()[0].address, "/input/2/bus/1/fader");
    learn->Remove(0);
    EXPECT_TRUE(learn->Bindings().empty());
    DeskWrite({Param::MonitorGain, 1, 0}, kUnity / 4);
    Send({{0xB0, 9, 127}});
    // With its binding removed, the knob at 127 leaves the desk's quarter-scale value alone.
    EXPECT_EQ(engine.Mixer().Value({Param::MonitorGain, 1, 0}), kUnity / 4) << "unbound: it moves nothing";
}

TEST(MidiSettings, BindingsGoToMixquillConfAndBack) {
    testsupport::TempDir dir("coralbeam-midi-conf");
    // The user-scope native settings are pointed at the temporary directory, so the test reads and
    // writes its own Mixquill.conf.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.Path().string()));
    midi::MidiSettings s;
    s.mode = midi::SurfaceMode::Learn;
    s.port = QStringLiteral("X-Touch");
    s.api = midi::Api::Jack;
    s.bindings = {{*midi::learn::Parse("rel 2 16 sign"), "/input/1/bus/1/pan"},
                  {*midi::learn::Parse("toggle 1 36"), "/bus/1/mute"}};
    midi::WriteMidiSettings(s);
    {
        // The file is opened with the organisation and application names the settings code uses,
        // so this reads the file WriteMidiSettings wrote.
        QSettings file(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velk"), QStringLiteral("Mixquill"));
        // Bindings are stored as a string list, one "control -> address" line per binding.
        QStringList lines = file.value(QStringLiteral("Midi/Bindings")).toStringList();
        EXPECT_EQ(lines.value(0).toStdString(), "rel 2 16 sign -> /input/1/bus/1/pan");
        // A line in a form Parse does not accept is added by hand, to check that reading drops it.
        lines << QStringLiteral("knob 1 1 -> /bus/1/gain");
        file.setValue(QStringLiteral("Midi/Bindings"), lines);
    }
    const midi::MidiSettings back = midi::ReadMidiSettings();
    EXPECT_EQ(back.mode, midi::SurfaceMode::Learn);
    EXPECT_EQ(back.port, QStringLiteral("X-Touch"));
    EXPECT_EQ(back.api, midi::Api::Jack);
    EXPECT_EQ(back.bindings, s.bindings) << "the line that does not read is left out";
    // The mode and API passed for a run take the place of what the file holds.
    const midi::MidiSettings run = midi::MidiSettingsForRun(QStringLiteral("mackie"), QStringLiteral("alsa"));
    EXPECT_EQ(run.mode, midi::SurfaceMode::Mackie);
    EXPECT_EQ(run.api, midi::Api::Alsa);
}

}  // namespace
