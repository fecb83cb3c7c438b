// A Mackie Control surface emulated through the transport seam over an
// engine on a simulated CB8: a fader touched, moved and released; banks and
// pairs; the scribble strips' rate under a gang drag; the surface sent again
// when its port comes back; offline; and one fader move for a change from
// every origin.
#include "console/midi/mackiesurface.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "console/engine/remotecontrol.h"
#include "console/midi/midivalues.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/midi/emulated_surface.h"
#include "device/wire.h"
#include "tests/support/tap_link.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Param;
namespace note = midi::mackie::note;
// Full-scale gain, 1 << 24; a fader at bend 16383 gives this value.
constexpr int32_t kUnity = 16777216;

class SurfaceTest : public testing::Test {
protected:
    // The members are built in declaration order. The tap wraps the in-process link so the wire
    // writes can be counted, and the emulated port runs on the test clock.
    SurfaceTest()
        : dir("coralbeam-midi"),
          sim(coralsim::Model::CB8, "01-midi", dir.Path() / "01-midi.flash"),
          link({&sim}),
          tap(link),
          port(clock) {
        auto list = std::make_unique<CVelk1394List>(tap);
        CVelk1394* device = list->GetDevice(0);
        EXPECT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        engine.Mixer().SelectBus(0);
        // The surface reads time only from the test clock, so the LCD rate limit moves only when a
        // test advances it.
        surface = std::make_unique<midi::MackieSurface>(engine, port, [this] { return clock.now; });
    }

    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim.StateJson(), path).value_or(-1);
    }
    mixer::MixerModel& Mixer() { return engine.Mixer(); }
    void DeskWrite(const Cell& cell, int32_t value) {
        engine.History().BeginGesture();
        Mixer().Write(cell, value);
        engine.History().EndGesture();
    }
    // Lets the scribble strips send what they owe after `ms`.
    void Later(int ms) {
        clock.Advance(ms);
        // Advancing the clock alone does nothing. FlushLcd is what lets the surface send the strip
        // exclusives that are now due.
        surface->FlushLcd();
    }

    testsupport::TempDir dir;
    coralsim::Interface sim;
    driver::InProcessLink link;
    testsupport::TapLink tap;
    testsupport::TestClock clock;
    testsupport::EmulatedSurface port;
    engine::Engine engine;
    std::unique_ptr<midi::MackieSurface> surface;
};

TEST_F(SurfaceTest, AFaderTouchedMovedAndReleasedIsOneStepWithNoEcho) {
    const Cell gain{Param::MonitorGain, 0, 0};
    DeskWrite(gain, kUnity);
    // Steps are counted after the setup write, so only the touch-to-release gesture is measured.
    const size_t steps = engine.History().UndoCount();
    port.Clear();
    port.Touch(0, true);
    port.Move(0, 8000);
    port.Move(0, 12000);
    EXPECT_EQ(Mixer().Value(gain), midi::LinearOfBend(12000));
    EXPECT_EQ(State("inputs.0.monitor.0.gain"), midi::LinearOfBend(12000)) << "written to the interface";
    EXPECT_TRUE(port.Bends(0).empty()) << "a touched fader gets no echo";
    port.Touch(0, false);
    // On release, exactly one bend is sent: the model's value converted back to a bend, which may
    // differ from the 12000 moved to after rounding both ways.
    ASSERT_EQ(port.Bends(0).size(), 1u) << "the model's value on release";
    EXPECT_EQ(port.Bends(0)[0], midi::BendOfLinear(midi::LinearOfBend(12000)));
    EXPECT_EQ(engine.History().UndoCount(), steps + 1) << "touch to release is one step";

    port.Clear();
    port.Press(note::kUndo);
    EXPECT_EQ(Mixer().Value(gain), kUnity);
    // Undo goes back to kUnity, which the surface shows as kBendTop.
    EXPECT_EQ(port.Bends(0), std::vector<int>{midi::kBendTop}) << "the undo moves the fader back";
    // Shift is held with a raw note-on and let go with a note-off around the Undo press.
    port.Bytes({0x90, note::kShift, 0x7F});
    port.Press(note::kUndo);
    port.Bytes({0x90, note::kShift, 0x00});
    EXPECT_EQ(Mixer().Value(gain), midi::LinearOfBend(12000)) << "shift+undo redoes";
}

TEST_F(SurfaceTest, AFloodOfPitchBendsWritesEachFaderOnceAndEndsWhereTheFaderIs) {
    std::vector<uint8_t> flood;
    for (int i = 0; i < 3000; ++i) {
        // Steps of 37 through the 14-bit range, split below into a 7-bit LSB and MSB.
        const int bend = (i * 37) % 16384;
        flood.insert(flood.end(), {0xE0, uint8_t(bend & 0x7F), uint8_t(bend >> 7)});
    }
    flood.insert(flood.end(), {0xE0, 0x00, 0x40});  // the last: 8192
    tap.Clear();
    port.Move(0, 100);
    // The number of gain writes a single move makes, used as the baseline for the flood.
    const int oneMove = tap.Count(wire::op::kSetMonitorGain);
    tap.Clear();
    port.Bytes(flood);
    EXPECT_EQ(Mixer().Value({Param::MonitorGain, 0, 0}), midi::LinearOfBend(8192));
    EXPECT_EQ(tap.Count(wire::op::kSetMonitorGain), oneMove) << "the writes of one move, not thousands";
}

TEST_F(SurfaceTest, BanksAndPairsChooseWhatTheStripsShow) {
    Mixer().SetName(mixer::NameKind::Input, 8, "Vox");
    port.Press(note::kBankRight);
    // With eight strips over ten inputs the bank offset is capped at 10 - 8 = 2. The first Bank
    // Right goes straight there, and the strips show inputs 3 to 10.
    EXPECT_EQ(surface->Bank(), 2) << "a CB8's ten inputs: the last bank ends at input 10";
    port.Clear();
    port.Move(6, 16383);
    // At offset 2, strip index 6 is input index 8: the input named Vox.
    EXPECT_EQ(Mixer().Value({Param::MonitorGain, 8, 0}), kUnity) << "strip 7 is input 9";
    port.Press(note::kChannelLeft);
    EXPECT_EQ(surface->Bank(), 1);
    port.Press(note::kBankLeft);
    EXPECT_EQ(surface->Bank(), 0);
    // rfind at position 0 checks that the display begins with input 1's name.
    EXPECT_EQ(surface->Display().rfind(Mixer().Name(mixer::NameKind::Input, 0), 0), 0u) << surface->Display();

    port.Clear();
    port.Press(note::kF1 + 1);
    EXPECT_EQ(Mixer().DisplayedBus(), 2) << "F2 shows the second pair, as the desk's F-keys";
    EXPECT_EQ(port.Led(note::kF1 + 1), 0x7F);
    EXPECT_EQ(port.Led(note::kF1), 0);
    port.Move(0, 16383);
    EXPECT_EQ(Mixer().Value({Param::MonitorGain, 0, 2}), kUnity);
    port.Move(midi::mackie::kMasterFader, 0);
    // The master fader writes the bus gain of the pair shown, bus index 2 after F2.
    EXPECT_EQ(Mixer().Value({Param::BusGain, 2, 0}), 0) << "the master fader is the pair's bus gain";
    EXPECT_EQ(State("busses.2.gain"), 0);
    port.Press(note::kF1 + 7);
    // Pressing F8 on a model with fewer pairs leaves the shown pair as it was.
    EXPECT_EQ(Mixer().DisplayedBus(), 2) << "a CB8 has no eighth pair";
}

TEST_F(SurfaceTest, MuteSoloAndPanFollowTheirButtonsAndRing) {
    port.Clear();
    // The mute and solo notes are laid out by strip, so kMute + 2 is strip 3, input index 2 at
    // bank 0.
    port.Press(note::kMute + 2);
    EXPECT_EQ(State("inputs.2.monitor.0.mute"), 1);
    EXPECT_EQ(port.Led(note::kMute + 2), 0x7F);
    port.Press(note::kSolo + 3);
    EXPECT_EQ(Mixer().Value({Param::MonitorSolo, 3, 0}), 1);
    EXPECT_EQ(port.Led(note::kSolo + 3), 0x7F);
    port.Press(note::kMute + 2);
    EXPECT_EQ(port.Led(note::kMute + 2), 0);

    DeskWrite({Param::MonitorPan, 1, 0}, midi::kPanCentre);
    // CC 0x11 is strip 2's V-Pot, and 0x45 is 0x40 | 5.
    port.Bytes({0xB0, 0x11, 0x45});  // V-Pot 2, five steps left
    EXPECT_EQ(Mixer().Value({Param::MonitorPan, 1, 0}), midi::kPanCentre - 5 * midi::kPanStep);
    EXPECT_EQ(port.Ring(1), midi::RingOfPan(midi::kPanCentre - 5 * midi::kPanStep));
    port.Press(note::kVPotPush + 1);
    // A pushed V-Pot goes back to centre, which the ring shows as position 6.
    EXPECT_EQ(port.Ring(1), 6) << "a push centres it";
}

TEST_F(SurfaceTest, AGangDragSendsAtMostOneExclusivePerStripEvery50Ms) {
    // Ganging inputs 0 and 1 on bus 0 makes a drag of one fader move the other.
    Mixer().SetGangEngaged(mixer::GangOwner::Input, 0, 0, true);
    DeskWrite({Param::MonitorGain, 0, 0}, kUnity / 2);
    DeskWrite({Param::MonitorGain, 1, 0}, kUnity / 4);
    // Anything the strips still owe from the setup is sent first, and mark is taken after it, so
    // only the drag is counted.
    Later(100);
    const size_t mark = port.sent.size();
    port.Touch(0, true);
    // 200 moves 2 ms apart make a 400 ms drag from bend 4000 up to 11960.
    for (int i = 0; i < 200; ++i) {
        port.Move(0, 4000 + i * 40);
        Later(2);
    }
    port.Touch(0, false);
    // After release, a long wait lets the last pending exclusives go out.
    Later(1000);
    // The partner moved by the same steps, its offset kept (within the
    // truncations of the gains).
    EXPECT_NEAR(midi::TravelOfLinear(Mixer().Value({Param::MonitorGain, 0, 0})) -
                    midi::TravelOfLinear(Mixer().Value({Param::MonitorGain, 1, 0})),
                midi::TravelOfLinear(kUnity / 2) - midi::TravelOfLinear(kUnity / 4), 0.01);
    EXPECT_NE(Mixer().Value({Param::MonitorGain, 1, 0}), kUnity / 4) << "the partner moved with it";
    EXPECT_FALSE(port.Bends(1, mark).empty()) << "the partner's fader moved on the surface";
    // The LCD exclusives sent since mark are grouped by strip, each with the time it was sent.
    std::map<int, std::vector<std::chrono::steady_clock::time_point>> perStrip;
    for (const auto& lcd : port.LcdMessages(mark))
        for (int s : testsupport::EmulatedSurface::StripsOf(lcd)) perStrip[s].push_back(lcd.at);
    ASSERT_TRUE(perStrip.count(0) && perStrip.count(1)) << "both strips showed their values";
    for (const auto& [strip, times] : perStrip)
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(50)) << "strip " << strip;
    // A 400 ms drag at one exclusive per 50 ms is 8 windows, plus a slack of 3, for 11 at most.
    EXPECT_LE(perStrip[0].size(), 400u / 50 + 3) << "a 400 ms drag";
    EXPECT_EQ(port.Display().substr(56), surface->Display().substr(56)) << "the pair's name is back";
    EXPECT_EQ(port.Display().substr(56, 7), "Pair 1:");
}

TEST_F(SurfaceTest, ThePortComingBackGetsTheWholeSurfaceAgain) {
    Mixer().SetName(mixer::NameKind::Input, 0, "Kick");
    port.Unplug();
    port.Clear();
    // These writes are made while unplugged and must send nothing. Plugging back in must show each
    // of them.
    DeskWrite({Param::MonitorGain, 0, 0}, kUnity / 8);
    DeskWrite({Param::MonitorMute, 1, 0}, 1);
    DeskWrite({Param::MonitorPan, 2, 0}, 0);
    EXPECT_TRUE(port.sent.empty()) << "nothing reached a surface that is not there";
    port.Plug();
    EXPECT_EQ(port.Bends(0), std::vector<int>{midi::BendOfLinear(kUnity / 8)});
    EXPECT_EQ(port.Led(note::kMute + 1), 0x7F);
    // A pan of 0 shows as ring position 1, against 6 for a centred pan.
    EXPECT_EQ(port.Ring(2), 1);
    // The F1 LED shows that pair 1 is the pair displayed.
    EXPECT_EQ(port.Led(note::kF1), 0x7F);
    // Every strip fader and the master get exactly one bend on replug.
    for (int s = 0; s <= midi::mackie::kMasterFader; ++s) EXPECT_EQ(port.Bends(s).size(), 1u) << s;
    // Two exclusives a strip (both lines changed), 50 ms apart.
    Later(60);
    Later(60);
    EXPECT_EQ(port.Display().substr(0, 7), "Kick   ");
    EXPECT_EQ(port.Display(), surface->Display());

    // The surface's own connection query is answered, and it is sent again.
    port.Clear();
    // The host query is the same one the JACK test sends. The reply comes first, then the whole
    // surface again.
    port.Bytes({0xF0, 0, 0, 0x66, 0x14, 0x01, 1, 2, 3, 4, 5, 6, 7, 9, 8, 7, 6, 0xF7});
    ASSERT_FALSE(port.sent.empty());
    EXPECT_EQ(port.sent[0].bytes[5], midi::mackie::kHostConnectionReply);
    EXPECT_EQ(port.Bends(0).size(), 1u);
}

TEST_F(SurfaceTest, OfflineShowsOnTheDisplayAndFadersGoBack) {
    DeskWrite({Param::MonitorGain, 0, 0}, kUnity / 2);
    sim.Unplug();
    // With the interface unplugged, this many failed meter polls takes the engine offline.
    for (int i = 0; i < engine::Engine::kFailedPollsOffline; ++i) engine.MeterPing();
    ASSERT_FALSE(engine.Online());
    Later(60);
    EXPECT_NE(port.Display().find("OFFLINE"), std::string::npos) << port.Display();
    port.Clear();
    port.Move(0, 0);
    // An offline engine does not take the fader move, and the surface sends the fader back to the
    // model's value.
    EXPECT_EQ(port.Bends(0), std::vector<int>{midi::BendOfLinear(kUnity / 2)}) << "not taken: it goes back";

    sim.Replug();
    // Reconnecting is tried by hand once the simulator is plugged back in.
    engine.TryReconnect();
    ASSERT_TRUE(engine.Online());
    Later(60);
    EXPECT_EQ(port.Display().find("OFFLINE"), std::string::npos) << port.Display();
}

TEST_F(SurfaceTest, MetersGoAtMostTwentyTimesASecond) {
    sim.SetInputSignal(0, -3);
    int polls = 0;
    // 100 pings at 10 ms steps cover one second of test-clock time.
    for (int ms = 0; ms < 1000; ms += 10, ++polls) {
        engine.MeterPing();
        clock.Advance(10);
    }
    int pressure = 0, loud = 0;
    for (const auto& s : port.sent)
        if (s.bytes[0] == 0xD0 && (s.bytes[1] >> 4) == 0) ++pressure, loud += (s.bytes[1] & 0x0F) >= 11;
    EXPECT_EQ(polls, 100);
    EXPECT_LE(pressure, 20);
    // A 50 ms limit over one second allows 20 meter messages, and 19 is accepted for the boundary.
    EXPECT_GE(pressure, 19);
    EXPECT_GT(loud, 0) << "-3 dB on input 1 shows near the top";
}

// One fader move on the surface for one change, from each origin.
TEST_F(SurfaceTest, EveryOriginMovesTheFaderOnce) {
    const Cell gain{Param::MonitorGain, 0, 0};
    DeskWrite(gain, kUnity);
    session::Record saved{};
    // The captured record holds gain at kUnity, so loading it later changes the value again.
    Mixer().Capture(saved);
    const struct {
        const char* origin;
        std::function<void()> change;
    } cases[] = {
        {"desk", [&] { DeskWrite(gain, kUnity / 2); }},
        {"OSC", [&] {
             lo_message m = lo_message_new();
             lo_message_add_float(m, -12.0f);
             size_t size = 0;
             // liblo allocates the serialised packet, which is released with free once the
             // dispatcher has handled it.
             void* data = lo_message_serialise(m, "/input/1/bus/1/gain", nullptr, &size);
             // The packet is handed straight to the OSC dispatcher as if it came from a local
             // sender, with no socket.
             engine.RemoteObject().Dispatcher().HandlePacket({"127.0.0.1", 9000}, data, size);
             std::free(data);
             lo_message_free(m);
         }},
        {"session load", [&] { engine.LoadSession(saved); }},
        {"undo", [&] { engine.History().Undo(); }},
        {"read-back", [&] {
             // A second device list on the raw link writes straight to the simulator, outside the
             // engine. The engine sees the change only through its periodic read-back.
             auto list = std::make_unique<CVelk1394List>(link);
             list->GetDevice(0)->Open();
             list->GetDevice(0)->SetMonitorGain(0, 0, kUnity / 16);
             // kRefreshTicks meter pings bring about the read-back that picks up the change.
             for (int i = 0; i < engine::Engine::kRefreshTicks; ++i) engine.MeterPing();
         }},
    };
    for (const auto& c : cases) {
        port.Clear();
        const int32_t before = Mixer().Value(gain);
        c.change();
        // Each case must actually change the gain, or it would prove nothing about feedback.
        ASSERT_NE(Mixer().Value(gain), before) << c.origin;
        // Whatever the origin, the surface sends exactly one bend, carrying the new value.
        EXPECT_EQ(port.Bends(0), std::vector<int>{midi::BendOfLinear(Mixer().Value(gain))}) << c.origin;
    }
}

}  // namespace
