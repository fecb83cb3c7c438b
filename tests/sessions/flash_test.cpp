// The session in the interface's flash: stored at close, names and gangs
// taken back at start, the defaults when the area holds no valid session,
// and what each failure leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "console/sessions/capture.h"
#include "console/sessions/flashsession.h"
#include "tests/sessions/rig.h"

namespace sessiontest {
namespace {

constexpr uint32_t kArea = 0xE000;

class FlashSessionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Ready()); }

    bool Close() {
        return session::SaveSessionToFlash(*rig.device, *rig.model, *rig.host, rig.record);
    }
    // The console starting again: a new window, the registry's session
    // name, then the start-up read.
    void Restart() {
        rig.RestartConsole();
        rig.host->sessionName = "/home/me/from the registry.CB8session";
        rig.tap.Clear();
        session::LoadStartupNames(*rig.device, *rig.model, *rig.host, rig.record);
    }
    // Puts `record` into the area as it is, bypassing the capture.
    void WriteArea(const session::Record& record) {
        ASSERT_TRUE(rig.device->EraseFlash(kArea) && rig.device->WaitFlashReady());
        for (uint32_t n = 0; n < 32; ++n) {
            uint32_t words[64];
            for (uint32_t w = 0; w < 64; ++w) words[w] = record.Word(n * 256 + w * 4);
            ASSERT_TRUE(rig.device->WriteFlash(kArea + n * 256, 64, words));
        }
    }
    bool AreaHolds(const session::Record& record) {
        for (uint32_t k = 0; k < 8192; k += 4)
            if (rig.sim.Sim().FlashWord(kArea + k) != record.Word(k)) return false;
        return true;
    }
    void ExpectDefaults() {
        const FakeHost& h = *rig.host;
        EXPECT_EQ(h.inputNames[0], "IN A1");
        EXPECT_EQ(h.inputNames[9], "IN D2");
        EXPECT_EQ(h.pipeNames[0], "PLAY A1");
        EXPECT_EQ(h.busNames[8], "OUT D1");
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(h.inputGangs[4][size_t(k)], 1);
            EXPECT_EQ(h.playbackGangs[size_t(k)], 1);
            EXPECT_EQ(h.masterGangs[size_t(k)], 1);
        }
        EXPECT_EQ(h.sessionName, "/home/me/from the registry.CB8session");
        EXPECT_EQ(h.captionUpdates, 0);
    }

    Rig rig{coralsim::Model::CB8};
};

TEST_F(FlashSessionTest, CloseAndRestartBringBackEveryNameAndGang) {
    const Scene scene{0};
    scene.Play(*rig.device, *rig.host, rig.Counts());
    rig.host->inputNames[3] = "Kick 100% %s";
    rig.host->busNames[2] = "Control room left 21c";
    rig.tap.Clear();
    ASSERT_TRUE(Close());
    EXPECT_TRUE(AreaHolds(rig.record));
    EXPECT_EQ(rig.tap.Count(wire::op::kEraseFlash), 1);
    EXPECT_EQ(rig.tap.Count(wire::op::kWriteFlash), 32);
    EXPECT_GE(rig.tap.Count(wire::op::kGetFlashReady), 33) << "a wait after the erase and each block";

    rig.sim.Sim().PowerCycle();
    const std::string powerOn = rig.sim.Sim().StateJson();
    Restart();
    const FakeHost& h = *rig.host;
    for (int i = 0; i < 10; ++i) {
        if (i != 3) {
            EXPECT_EQ(h.inputNames[size_t(i)], scene.Name("in", i));
        }
        EXPECT_EQ(h.pipeNames[size_t(i)], scene.Name("play", i));
        if (i != 2) {
            EXPECT_EQ(h.busNames[size_t(i)], scene.Name("out", i));
        }
        for (int k = 0; i % 2 == 0 && k < 5; ++k)
            EXPECT_EQ(h.inputGangs[size_t(i)][size_t(k)], scene.Gang(i, k));
    }
    EXPECT_EQ(h.inputNames[3], "Kick 100% %s");
    EXPECT_EQ(h.busNames[2], "Control room left 21c");
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(h.playbackGangs[size_t(k)], scene.Gang(20, k));
        EXPECT_EQ(h.masterGangs[size_t(k)], scene.Gang(22, k));
    }
    EXPECT_EQ(h.sessionName, "Flash Settings");
    EXPECT_EQ(h.captionUpdates, 1);
    EXPECT_EQ(h.badCrcShown, 0);
    // Only names and gangs come back: the mixer stays as the interface has it.
    EXPECT_EQ(rig.sim.Sim().StateJson(), powerOn);
    EXPECT_EQ(rig.tap.Blocks().size(), 32u) << "the 32 block reads and nothing else";
}

// What the start-up finds in the area, and whether it says so.
TEST_F(FlashSessionTest, NoValidSessionGivesTheDefaults) {
    struct Case {
        const char* what;
        void (*prepare)(session::Record&);  // applied to a good capture; null: leave erased
        int crcMessages;
    };
    const Case cases[] = {
        {"erased", nullptr, 0},
        {"another model's session", [](session::Record& r) {
             std::strcpy(reinterpret_cast<char*>(r.data() + 4), "CoralBeam12");
             session::Seal(r);
         }, 0},
        {"size word not 2048", [](session::Record& r) { r.PutWord(0, 0); session::Seal(r); }, 0},
        {"one word damaged", [](session::Record& r) { r.PutWord(4000, 0x12345678); }, 1},
        {"last block missing", [](session::Record& r) { std::memset(r.data() + 31 * 256, 0xFF, 256); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene{0}.Play(*rig.device, *rig.host, rig.Counts());
        if (c.prepare) {
            session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
            c.prepare(rig.record);
            WriteArea(rig.record);
        } else {
            ASSERT_TRUE(rig.device->EraseFlash(kArea) && rig.device->WaitFlashReady());
        }
        Restart();
        EXPECT_EQ(rig.host->badCrcShown, c.crcMessages);
        ExpectDefaults();
    }
}

TEST_F(FlashSessionTest, AFailedReadGivesTheDefaultsQuietly) {
    Scene{0}.Play(*rig.device, *rig.host, rig.Counts());
    ASSERT_TRUE(Close());
    int reads = 0;
    rig.tap.FailWhen([&](const Request& r) { return r.Is(wire::op::kReadFlash) && ++reads == 7; });
    Restart();
    EXPECT_EQ(rig.host->badCrcShown, 0);
    ExpectDefaults();
}

// Where the store fails decides what the next start finds: the earlier
// session (scene 0), the new one (scene 1), or the defaults.
TEST_F(FlashSessionTest, AFailedStore) {
    struct Case {
        const char* what;
        const wire::Op* failing;
        int failOn;     // the n-th request of that kind fails
        int writes;     // block writes sent
        int found;      // scene found at the next start; -1: the defaults
        int crcMessages;
    };
    const Case cases[] = {
        {"erase", &wire::op::kEraseFlash, 1, 0, 0, 0},
        {"wait after the erase", &wire::op::kGetFlashReady, 1, 0, -1, 0},
        {"block 6", &wire::op::kWriteFlash, 6, 32, -1, 1},
        // A failed wait after a block does not stop the rest.
        {"wait after block 6", &wire::op::kGetFlashReady, 7, 32, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene{0}.Play(*rig.device, *rig.host, rig.Counts());
        ASSERT_TRUE(Close());
        const session::Record earlier = rig.record;
        Scene{1}.Play(*rig.device, *rig.host, rig.Counts());
        int seen = 0;
        rig.tap.FailWhen([&](const Request& r) { return r.Is(*c.failing) && ++seen == c.failOn; });
        rig.tap.Clear();
        EXPECT_FALSE(Close());
        rig.tap.FailWhen(nullptr);
        EXPECT_EQ(rig.tap.Count(wire::op::kWriteFlash), c.writes);
        if (c.found >= 0) {
            EXPECT_TRUE(AreaHolds(c.found == 0 ? earlier : rig.record));
        }
        Restart();
        EXPECT_EQ(rig.host->badCrcShown, c.crcMessages);
        if (c.found >= 0) {
            EXPECT_EQ(rig.host->inputNames[0], Scene{c.found}.Name("in", 0));
        } else {
            ExpectDefaults();
        }
    }
}

// Unplugged at close: nothing reaches the flash, and the next start shows
// the names of the close before.
TEST_F(FlashSessionTest, UnpluggedBeforeClose) {
    Scene{0}.Play(*rig.device, *rig.host, rig.Counts());
    ASSERT_TRUE(Close());
    Scene{1}.Play(*rig.device, *rig.host, rig.Counts());
    rig.sim.Sim().Unplug();
    EXPECT_FALSE(Close());
    rig.sim.Sim().Replug();
    // A handle of a removed device stays dead: the console starts afresh.
    rig.list = std::make_unique<CVelk1394List>(rig.tap);
    rig.device = rig.list->GetDevice(0);
    ASSERT_NE(rig.device, nullptr);
    rig.device->Open();
    Restart();
    EXPECT_EQ(rig.host->inputNames[5], Scene{0}.Name("in", 5));
    EXPECT_EQ(rig.host->sessionName, "Flash Settings");
}

TEST(DefaultNamesTest, AnalogThenDigitalCountingFromOne) {
    struct Case {
        const char* model;
        std::string (*name)(const ModelInfo&, int);
        int channel;
        const char* expected;
    };
    const Case cases[] = {
        {"CoralBeam8", session::DefaultInputName, 0, "IN A1"},
        {"CoralBeam8", session::DefaultInputName, 7, "IN A8"},
        {"CoralBeam8", session::DefaultInputName, 8, "IN D1"},
        {"CoralBeam8", session::DefaultInputName, 9, "IN D2"},
        {"CoralBeam8", session::DefaultPipeName, 9, "PLAY D2"},
        {"CoralBeam8", session::DefaultBusName, 7, "OUT A8"},
        {"CoralBeam8", session::DefaultBusName, 8, "OUT D1"},
        {"CoralBeam12", session::DefaultInputName, 11, "IN A12"},
        {"CoralBeam12", session::DefaultPipeName, 10, "PLAY A11"},
        {"CoralBeam12", session::DefaultBusName, 11, "OUT A12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name(*FindModel(c.model), c.channel), c.expected) << c.model << " " << c.channel;
}

}  // namespace
}  // namespace sessiontest
