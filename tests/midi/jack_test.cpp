// The Mackie Control surface end to end through RtMidi's JACK backend,
// against a `jackd -d dummy` the test starts and ends: a peer on the
// console's virtual ports moves a fader and mutes a strip on the simulated
// interface, and gets back the fader of a desk change and the scribble
// strips' names; a surface on a port the console looks for is taken, lost,
// and taken again with the whole surface sent.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/midi/mackiesurface.h"
#include "console/midi/midivalues.h"
#include "console/midi/rtmiditransport.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/midi/jack_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Param;
using Bytes = std::vector<uint8_t>;

class JackTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::JackServer::Installed()) GTEST_SKIP() << "jackd is not installed (Debian's jackd2)";
        std::string error;
        ASSERT_TRUE(jack.Start(error)) << error;
        auto list = std::make_unique<CVelk1394List>(link);
        CVelk1394* device = list->GetDevice(0);
        ASSERT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        engine.Mixer().SelectBus(0);
    }
    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim.StateJson(), path).value_or(-1);
    }

    testsupport::TempDir dir{"coralbeam-midi-jack"};
    coralsim::Interface sim{coralsim::Model::CB8, "01-jack", dir.Path() / "01-jack.flash"};
    driver::InProcessLink link{{&sim}};
    testsupport::JackServer jack;
    engine::Engine engine;
};

bool IsBend(const Bytes& b, int channel, int value) {
    return b.size() == 3 && b[0] == 0xE0 + channel && (b[1] | b[2] << 7) == value;
}

TEST_F(JackTest, APeerOnTheVirtualPortsWorksTheMixer) {
    std::string error;
    auto transport = midi::RtMidiTransport::Open(midi::Api::Jack, "", error);
    ASSERT_TRUE(transport) << error;
    midi::MackieSurface surface(engine, *transport);
    testsupport::MidiPeer peer(midi::RtMidiTransport::kPortName);
    ASSERT_TRUE(peer.connected);
    // JACK puts a new connection in place at a later cycle.
    testsupport::WaitFor([] { return false; }, 100);

    peer.Send({0xE0, 0x00, 0x60});  // fader 1 at 12288
    ASSERT_TRUE(testsupport::WaitFor([&] { return State("inputs.0.monitor.0.gain") == midi::LinearOfBend(12288); }))
        << "the pitch bend moved input 1's gain on the interface";
    peer.Send({0x90, 0x10, 0x7F});
    peer.Send({0x90, 0x10, 0x00});
    ASSERT_TRUE(testsupport::WaitFor([&] { return State("inputs.0.monitor.0.mute") == 1; })) << "note 16 mutes it";

    peer.Clear();
    {
        engine.History().BeginGesture();
        engine.Mixer().Write({Param::MonitorGain, 0, 0}, 16777216 / 4);
        engine.History().EndGesture();
    }
    const int want = midi::BendOfLinear(16777216 / 4);
    EXPECT_TRUE(peer.WaitForMessage([&](const Bytes& b) { return IsBend(b, 0, want); }))
        << "a desk change came back as pitch bend";

    // The surface asks for its host; the answer and the whole surface come,
    // the channel names in the scribble strips' exclusives.
    peer.Clear();
    peer.Send({0xF0, 0, 0, 0x66, 0x14, 0x01, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 0xF7});
    const std::string name = engine.Mixer().Name(mixer::NameKind::Input, 0);
    EXPECT_TRUE(peer.WaitForMessage([&](const Bytes& b) {
        return b.size() > 8 && b[5] == 0x12 && std::string(b.begin() + 7, b.end() - 1).find(name) != std::string::npos;
    })) << name;
    EXPECT_TRUE(peer.WaitForMessage([&](const Bytes& b) { return b.size() > 6 && b[5] == 0x02; }));
}

TEST_F(JackTest, ASurfacePortThatComesBackIsTakenAgainAndSentTheWholeSurface) {
    std::string error;
    auto transport = midi::RtMidiTransport::Open(midi::Api::Jack, "Test Pad", error);
    ASSERT_TRUE(transport) << error;
    midi::MackieSurface surface(engine, *transport);
    EXPECT_FALSE(transport->Connected()) << "no such port yet";

    auto pad = std::make_unique<testsupport::MidiPeer>("", "Test Pad");
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport->Connected(); }));
    EXPECT_NE(transport->PortName().find("Test Pad"), std::string::npos);

    pad->Send({0xE1, 0x7F, 0x7F});
    ASSERT_TRUE(testsupport::WaitFor([&] { return engine.Mixer().Value({Param::MonitorGain, 1, 0}) == 16777216; }));

    pad.reset();
    ASSERT_TRUE(testsupport::WaitFor([&] { return !transport->Connected(); })) << "the port went away";
    {
        engine.History().BeginGesture();
        engine.Mixer().Write({Param::MonitorGain, 1, 0}, 16777216 / 2);
        engine.History().EndGesture();
    }
    pad = std::make_unique<testsupport::MidiPeer>("", "Test Pad");
    ASSERT_TRUE(testsupport::WaitFor([&] { return transport->Connected(); })) << "taken again";

    EXPECT_TRUE(pad->WaitForMessage([&](const Bytes& b) { return IsBend(b, 1, midi::BendOfLinear(16777216 / 2)); }))
        << "the change made while it was away";
    EXPECT_TRUE(pad->WaitForMessage([&](const Bytes& b) { return b.size() == 3 && b[0] == 0xE8; })) << "the master";
}

TEST(JackMissing, NoServerIsOneLineAndNoTransport) {
    setenv("JACK_DEFAULT_SERVER", "coralbeam-test-nobody-here", 1);
    std::string error;
    EXPECT_FALSE(midi::RtMidiTransport::Open(midi::Api::Jack, "", error));
    EXPECT_NE(error.find("JACK"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    error.clear();
    // These machines have no ALSA sequencer; where one is, it opens.
    if (access("/dev/snd/seq", F_OK) != 0) {
        EXPECT_FALSE(midi::RtMidiTransport::Open(midi::Api::Alsa, "", error));
        EXPECT_NE(error.find("ALSA"), std::string::npos) << error;
    }
}

}  // namespace
