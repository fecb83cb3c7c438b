// ApplySession: what it refuses and how, and what an accepted record does
// to the interface and the console.
#include <gtest/gtest.h>

#include <cstring>

#include "console/sessions/capture.h"
#include "tests/sessions/rig.h"

namespace sessiontest {
namespace {

// Each test starts from a CB8 rig that must report Ready; a failed assertion in SetUp skips the
// test body. Apply passes the rig's device, model, host and record to ApplySession, and the tests
// treat 1 as accepted and 0 as refused.
class ApplyTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Ready()); }
    // A capture of scene `seed`, then the interface and console changed to
    // another scene, so the apply has everything to bring back.
    void CaptureThenChange(int seed) {
        Scene{seed}.Play(*rig.device, *rig.host, rig.Counts());
        session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
        Scene{seed + 1}.Play(*rig.device, *rig.host, rig.Counts());
        // Clearing the tap here means Blocks() afterwards holds only what the apply itself sent,
        // which the refusal and check-only tests rely on.
        rig.tap.Clear();
    }
    int Apply(bool checkOnly = false) {
        return session::ApplySession(*rig.device, *rig.model, *rig.host, rig.record, checkOnly);
    }

    Rig rig{coralsim::Model::CB8};
};

TEST_F(ApplyTest, BringsBackEveryValueNameAndGang) {
    for (int seed : {0, 1}) {
        CaptureThenChange(seed);
        ASSERT_EQ(Apply(), 1);
        Scene{seed}.Expect(*rig.device, *rig.host, rig.Counts());
    }
}

TEST_F(ApplyTest, RefusalsSendNothing) {
    struct Case {
        const char* what;
        void (*damage)(session::Record&);
        // The number of bad-CRC messages the host should show. The size and model cases reseal the
        // record, so they are refused with a valid checksum; only the flipped byte, left unsealed,
        // shows one.
        int crcMessages;
    };
    const Case cases[] = {
        {"size word not 2048", [](session::Record& r) { r.PutWord(0, 1024); session::Seal(r); }, 0},
        {"a CB12 session", [](session::Record& r) {
             std::strcpy(reinterpret_cast<char*>(r.data() + 4), "CoralBeam12");
             session::Seal(r);
         }, 0},
        {"one byte changed", [](session::Record& r) { r.PutByte(5000, r.Byte(5000) ^ 0x40); }, 1},
    };
    for (const Case& c : cases) {
        // Both a full apply and a check-only apply must refuse each damaged record.
        for (bool checkOnly : {false, true}) {
            CaptureThenChange(0);
            c.damage(rig.record);
            rig.host->badCrcShown = 0;
            // A snapshot of the simulated interface: an unchanged state, no blocks on the tap and
            // scene 1 still on the console together show that the refusal touched nothing.
            const std::string before = rig.sim.Sim().StateJson();
            EXPECT_EQ(Apply(checkOnly), 0) << c.what;
            EXPECT_EQ(rig.host->badCrcShown, c.crcMessages) << c.what;
            EXPECT_TRUE(rig.tap.Blocks().empty()) << c.what;
            EXPECT_EQ(rig.sim.Sim().StateJson(), before) << c.what;
            Scene{1}.Expect(*rig.device, *rig.host, rig.Counts());
        }
    }
}

TEST_F(ApplyTest, CheckOnlyAcceptsAndSendsNothing) {
    CaptureThenChange(0);
    // Word 36 is set to an arbitrary value and resealed, so the check-only apply is judged with a
    // valid checksum and still accepts.
    rig.record.PutWord(36, 0xDEAD);  // the format tag is not judged
    session::Seal(rig.record);
    EXPECT_EQ(Apply(true), 1);
    EXPECT_TRUE(rig.tap.Blocks().empty());
    Scene{1}.Expect(*rig.device, *rig.host, rig.Counts());
}

TEST_F(ApplyTest, FlagWordBecomesTheStoredOneWithBitZero) {
    struct Case {
        uint32_t interfaceBefore;
        uint32_t stored;
        uint32_t after;
    };
    // The result is the stored word with bit zero set, whatever the interface held before: stored
    // 2 gives 2|1 = 3, and stored 0 over a previous 2 gives 1.
    const Case cases[] = {{0, 2, 3}, {2, 0, 1}, {3, 1, 1}, {0, 3, 3}};
    for (const Case& c : cases) {
        // All bits are cleared first so that SetFlags leaves exactly interfaceBefore.
        rig.device->ClearFlags(~0u);
        rig.device->SetFlags(c.interfaceBefore);
        session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
        rig.record.PutWord(40, c.stored);
        session::Seal(rig.record);
        ASSERT_EQ(Apply(), 1);
        int32_t flags = -1;
        EXPECT_TRUE(rig.device->GetFlags(flags));
        EXPECT_EQ(uint32_t(flags), c.after) << "stored " << c.stored;
        EXPECT_EQ(rig.host->flags, c.after);
    }
}

TEST_F(ApplyTest, SoloCountTakesEvenBussesOnly) {
    struct Case {
        std::vector<std::pair<int, int>> solos;  // input, bus
        int32_t count;
    };
    const Case cases[] = {
        {{}, 0},
        {{{0, 0}, {0, 1}, {0, 4}}, 2},
        {{{3, 1}, {5, 9}}, 0},
        {{{9, 8}, {2, 2}, {2, 3}}, 2},
    };
    for (const Case& c : cases) {
        session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
        // Every solo byte of the 10 inputs by 10 busses is cleared first (192 bytes per input, 8
        // per bus, byte 5 of each), so only the listed solos count.
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) rig.record.PutByte(620 + size_t(i) * 192 + size_t(j) * 8 + 5, 0);
        for (const auto& [i, j] : c.solos) rig.record.PutByte(620 + size_t(i) * 192 + size_t(j) * 8 + 5, 1);
        session::Seal(rig.record);
        // The -1 sentinel shows the apply wrote the count even when the expected count is 0. With
        // solos at busses 0, 1 and 4, only the even busses 0 and 4 are counted, giving 2.
        rig.host->soloCount = -1;
        ASSERT_EQ(Apply(), 1);
        EXPECT_EQ(rig.host->soloCount, c.count);
    }
}

// Every name comes back whole: bus names too keep their 21 characters.
TEST_F(ApplyTest, NamesComeBackWhole) {
    struct Case {
        size_t offset;
        // The copy is strlen+1 capped at 22 bytes: a 19- or 21-character name keeps its
        // terminator, while the 22-character one fills all 22 bytes and comes back cut to 21
        // characters.
        const char* field;  // 22 bytes are written; the last may be non-zero
        std::string (*read)(const FakeHost&);
        const char* expected;
    };
    const Case cases[] = {
        {44 + 2, "ABCDEFGHIJKLMNOPQRS", [](const FakeHost& h) { return h.inputNames[0]; },
         "ABCDEFGHIJKLMNOPQRS"},
        {44 + 24 + 2, "ABCDEFGHIJKLMNOPQRSTU",
         [](const FakeHost& h) { return h.inputNames[1]; }, "ABCDEFGHIJKLMNOPQRSTU"},
        {44 + 48 + 2, "ABCDEFGHIJKLMNOPQRSTUV",
         [](const FakeHost& h) { return h.inputNames[2]; }, "ABCDEFGHIJKLMNOPQRSTU"},
        {6200 + 6, "OUT 19 characters..", [](const FakeHost& h) { return h.busNames[0]; },
         "OUT 19 characters.."},
        {6200 + 28 + 6, "OUT 21 characters....",
         [](const FakeHost& h) { return h.busNames[1]; }, "OUT 21 characters...."},
        {5516 + 6, "50% & 100%", [](const FakeHost& h) { return h.pipeNames[0]; },
         "50% & 100%"},
    };
    // Input names sit at 44 + 24·i + 2, bus names at 6200 + 28·i + 6, and pipe names at 5516 + 6.
    session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    for (const Case& c : cases)
        std::memcpy(rig.record.data() + c.offset, c.field, std::min<size_t>(22, std::strlen(c.field) + 1));
    session::Seal(rig.record);
    ASSERT_EQ(Apply(), 1);
    for (const Case& c : cases) EXPECT_EQ(c.read(*rig.host), c.expected);
}

TEST_F(ApplyTest, DisplayedBusOutOfRangeLeavesTheDisplay) {
    struct Case {
        uint32_t stored;
        uint16_t shown;
    };
    // The CB8 has 10 busses; 0x10008 would be bus 8 if cut to 16 bits.
    const Case cases[] = {{4, 4}, {9, 9}, {10, 6}, {0xFFFF, 6}, {0x10008, 6}};
    for (const Case& c : cases) {
        session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
        rig.record.PutWord(6888, c.stored);
        session::Seal(rig.record);
        rig.host->displayedBus = 6;
        ASSERT_EQ(Apply(), 1);
        EXPECT_EQ(rig.host->displayedBus, c.shown) << "stored " << c.stored;
    }
}

// A failed request is not looked at: the apply goes on with the next one.
TEST_F(ApplyTest, GoesOnPastFailedRequests) {
    CaptureThenChange(0);
    int failures = 3;
    // The counter goes down on each monitor block that is checked, so only the first three fail
    // and every later one succeeds.
    rig.tap.FailWhen([&](const Request& r) {
        return r.IsBlock() && r.category == wire::kCatMonitor && failures-- > 0;
    });
    ASSERT_EQ(Apply(), 1);
    int32_t gain = 0;
    // Bus 9's gain and name come late in the apply; they match scene 0 only if the apply went on
    // past the failures.
    EXPECT_TRUE(rig.device->GetMonitorGain(9, 9, gain));
    EXPECT_EQ(gain, Scene{0}.Gain(9, 9));
    EXPECT_EQ(rig.host->busNames[9], Scene{0}.Name("out", 9));
}

}  // namespace
}  // namespace sessiontest
