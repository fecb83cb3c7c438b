/*
 * Tests ProgramImage against a simulated interface whose tap records every flash request, checking
 * which erases, writes and reads it makes, what the flash holds afterwards and what the sink
 * showed. Program clears the tap's record before each call, so Of sees only that call's requests,
 * while the sink keeps accumulating unless a test resets it. The parameterised cases make one
 * chosen request fail and check the status reported and how many writes went out before the image
 * ended.
 */
#include <gtest/gtest.h>

#include "device/wire.h"
#include "flashupdate/core/flasher.h"
#include "flashupdate/core/messages.h"
#include "tests/flashupdate/fixtures.h"

namespace {

using flintmend::Bar;
using flintmend::ProgramResult;
using fltest::Request;
// Operation codes within the flash category, used with Of to pick one kind of request from the
// tap's record.
constexpr uint32_t kErase = wire::op::kEraseFlash.code;
constexpr uint32_t kRead = wire::op::kReadFlash.code;
constexpr uint32_t kWrite = wire::op::kWriteFlash.code;
constexpr uint32_t kReady = wire::op::kGetFlashReady.code;

// A flash request's address and word count.
uint32_t Address(const Request& r) { return uint32_t(r.params[0]); }
uint32_t Count(const Request& r) { return uint32_t(r.params[1]); }

class FlasherTest : public testing::Test {
protected:
    ProgramResult Program(uint32_t address, const std::vector<uint32_t>& data, bool force = false) {
        sim.tap.Clear();
        return flintmend::ProgramImage(sim.Device(), address, uint32_t(data.size()), data.data(),
                                       force, sink);
    }
    std::vector<Request> Of(uint32_t code) const { return sim.tap.Sent(wire::kCatFlash, code); }
    // Reads the simulator's flash directly, past the tap, at four bytes per word.
    bool FlashHolds(uint32_t address, const std::vector<uint32_t>& data) const {
        for (size_t i = 0; i < data.size(); ++i) {
            if (sim.sim.FlashWord(address + 4 * uint32_t(i)) != data[i]) return false;
        }
        return true;
    }

    fltest::SimDevice sim;
    fltest::RecordingSink sink;
};

TEST_F(FlasherTest, HundredWordsAtTwoHundredKiB) {
    auto data = fltest::Pattern(100, 1);
    ASSERT_EQ(Program(0x20000, data), ProgramResult::Written);
    EXPECT_TRUE(FlashHolds(0x20000, data));
    // The word just after the image, 100 × 4 bytes on, stays erased.
    EXPECT_EQ(sim.sim.FlashWord(0x20000 + 400), wire::kErasedWord);

    auto erases = Of(kErase);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(Address(erases[0]), 0x20000u);
    auto writes = Of(kWrite);
    // Writes go in blocks of at most 64 words: 100 words become 64 at 0x20000 and 36 at 0x20000 +
    // 64 × 4 = 0x20100.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(Address(writes[0]), 0x20000u);
    EXPECT_EQ(Count(writes[0]), 64u);
    EXPECT_EQ(Address(writes[1]), 0x20100u);
    EXPECT_EQ(Count(writes[1]), 36u);
    // Compare (64 + 36), the whole 64 KiB sector checked blank (16384 words
    // in 256 reads), and each written block read straight back.
    EXPECT_EQ(Of(kRead).size(), 2u + 256u + 2u);
    uint32_t checked = 0;
    for (const Request& r : Of(kRead)) checked += Count(r);
    EXPECT_EQ(checked, 100u + 16384u + 100u);

    EXPECT_EQ(sink.Statuses(),
              (std::vector<std::string>{msg::kReadingFlash, msg::kErasingFlashMemory,
                                        msg::kErasingFlash, msg::kWritingFlashMemory,
                                        msg::kWritingFlash}));
    // The read bar advances once per compare block, so it shows 64 and then 100.
    EXPECT_EQ(sink.Positions(Bar::Read), (std::vector<int>{64, 100}));
    // A single erase step covers the whole sector's 16384 words.
    EXPECT_EQ(sink.Positions(Bar::Erase), (std::vector<int>{16384}));
    EXPECT_EQ(sink.Positions(Bar::Write), (std::vector<int>{64, 100}));
    EXPECT_EQ(sink.Max(Bar::Erase), 100.0f);
    EXPECT_EQ(sink.Max(Bar::Verify), 100.0f);
    auto verify = sink.Positions(Bar::Verify);
    // 256 blank-check steps, one reset to 0, then one step per written block.
    ASSERT_EQ(verify.size(), 256u + 1 + 2);
    // Erase check: words tested before each block; then cleared; then written.
    EXPECT_EQ(verify[0], 0);
    // Each step is reported before its block is read, so the last of the 256 shows 255 × 64.
    EXPECT_EQ(verify[255], 255 * 64);
    EXPECT_EQ(std::vector<int>(verify.end() - 3, verify.end()), (std::vector<int>{0, 64, 100}));
}

TEST_F(FlasherTest, EraseAcrossSmallAndLargeSectors) {
    // A word before the region in its first sector goes with that sector.
    const uint32_t before = 0xE000, word = 0x12345678;
    ASSERT_TRUE(sim.Device().WriteFlash(before, 1, &word));
    auto data = fltest::Pattern(0x800, 2);  // 0xF000 .. 0x10FFF
    ASSERT_EQ(Program(0xF000, data), ProgramResult::Written);
    auto erases = Of(kErase);
    ASSERT_EQ(erases.size(), 2u);
    // 0xF000 falls in the small sector at 0xE000, and the image's end at 0x10FFF reaches the large
    // sector at 0x10000.
    EXPECT_EQ(Address(erases[0]), 0xE000u);
    EXPECT_EQ(Address(erases[1]), 0x10000u);
    EXPECT_EQ(sim.sim.FlashWord(before), wire::kErasedWord);
    EXPECT_TRUE(FlashHolds(0xF000, data));
    // Progress sums each sector's words: the 8 KiB sector is 2048 words, then the 64 KiB one adds
    // 16384.
    EXPECT_EQ(sink.Positions(Bar::Erase), (std::vector<int>{2048, 2048 + 16384}));
}

TEST_F(FlasherTest, EraseCoversEverySmallSectorItTouches) {
    auto data = fltest::Pattern(0x1000, 3);  // 0x3000 .. 0x6FFF: sectors 0x2000 to 0x6000
    ASSERT_EQ(Program(0x3000, data), ProgramResult::Written);
    std::vector<uint32_t> starts;
    for (const Request& r : Of(kErase)) starts.push_back(Address(r));
    // The sectors are 0x2000 bytes here, so 0x3000 to 0x6FFF touches the three starting at 0x2000,
    // 0x4000 and 0x6000.
    EXPECT_EQ(starts, (std::vector<uint32_t>{0x2000, 0x4000, 0x6000}));
}

TEST_F(FlasherTest, CurrentImageIsSkippedUnlessForced) {
    auto data = fltest::Pattern(130, 4);
    ASSERT_EQ(Program(0x30000, data), ProgramResult::Written);
    // The sink is reset so the second run's statuses stand alone; Program already clears the tap.
    sink = {};
    EXPECT_EQ(Program(0x30000, data), ProgramResult::AlreadyCurrent);
    EXPECT_TRUE(Of(kErase).empty());
    EXPECT_TRUE(Of(kWrite).empty());
    // A matching image stops after the compare read, with no erase or write.
    EXPECT_EQ(sink.Statuses(), (std::vector<std::string>{msg::kReadingFlash}));

    EXPECT_EQ(Program(0x30000, data, true), ProgramResult::Written);
    EXPECT_EQ(Of(kErase).size(), 1u);
    // 130 words take three write blocks: 64, 64 and 2.
    EXPECT_EQ(Of(kWrite).size(), 3u);
}

TEST_F(FlasherTest, WriteVerifyFailureStopsAtItsBlock) {
    auto data = fltest::Pattern(200, 5);
    // Spoils the second block, 64 words or 256 bytes past the start.
    fltest::SpoilWriteAt(sim.tap, 0x40000 + 64 * 4);
    ASSERT_EQ(Program(0x40000, data), ProgramResult::Failed);
    EXPECT_EQ(sink.LastStatus(), msg::kWriteVerify);
    EXPECT_EQ(Of(kWrite).size(), 2u) << "no block after the bad one is written";
    // The bar reaches 128 because the second block was written before its read-back failed.
    EXPECT_EQ(sink.Positions(Bar::Write), (std::vector<int>{64, 128}));
    // The third block, at word 128, was never written and stays erased.
    EXPECT_EQ(sim.sim.FlashWord(0x40000 + 128 * 4), wire::kErasedWord);
    EXPECT_TRUE(FlashHolds(0x40000, {data.begin(), data.begin() + 64}));
}

TEST_F(FlasherTest, FlashThatNeverBecomesReadyTimesOut) {
    fltest::NeverReady(sim.tap);
    ASSERT_EQ(Program(0x50000, fltest::Pattern(10, 6)), ProgramResult::Failed);
    EXPECT_EQ(sink.LastStatus(), msg::kNotReady);
    EXPECT_EQ(Of(kErase).size(), 1u);
    EXPECT_GE(Of(kReady).size(), 2u) << "polled until the limit";
    EXPECT_TRUE(Of(kWrite).empty());
}

TEST_F(FlasherTest, SectorThatDoesNotEraseIsReadToItsEndThenFails) {
    auto data = fltest::Pattern(16, 7);
    ASSERT_EQ(Program(0x60000, data), ProgramResult::Written);
    fltest::IgnoreErases(sim.tap);
    // The first run made the image current, so force is needed to get past the compare into the
    // erase.
    ASSERT_EQ(Program(0x60000, data, true), ProgramResult::Failed);
    EXPECT_EQ(sink.LastStatus(), msg::kEraseVerify);
    // One compare read, then all 256 blank-check reads of the 64 KiB sector before the failure is
    // reported.
    EXPECT_EQ(Of(kRead).size(), 1u + 256u);
    EXPECT_TRUE(Of(kWrite).empty());
}

struct FaultCase {
    const char* name;
    uint32_t code;
    int nth;
    const char* status;
    size_t writes;  // write requests made before the failure ended the image
};
// Test names and failure messages show the case by its name.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A 64-word image: read #1 compares, read #2 starts the blank check (the
// 8 KiB sector takes 32 reads), read #34 verifies the written block.
const FaultCase kFaults[] = {
    {"CompareRead", kRead, 1, msg::kReadFailed, 0},
    {"EraseCommand", kErase, 1, msg::kEraseFailed, 0},
    {"ReadyAfterErase", kReady, 1, msg::kNotReady, 0},
    {"BlankCheckRead", kRead, 2, msg::kLoopReadFailed, 0},
    {"WriteCommand", kWrite, 1, msg::kWriteFailed, 1},
    {"ReadyAfterWrite", kReady, 2, msg::kNotReady, 1},
    {"WriteReadBack", kRead, 34, msg::kLoopReadFailed, 1},
};

class FlasherFaultTest : public FlasherTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FlasherFaultTest, ReportsThePhaseThatFailed) {
    const FaultCase& c = GetParam();
    // The nth request with that flash code fails; 64 words at 0x8000 fill one write block in an 8
    // KiB sector.
    sim.tap.FailWhen(testsupport::NthOf(wire::kCatFlash, c.code, c.nth));
    EXPECT_EQ(Program(0x8000, fltest::Pattern(64, 8)), ProgramResult::Failed);
    EXPECT_EQ(sink.LastStatus(), c.status);
    // The tap records the failing request too, so a failed first write command still counts as 1.
    EXPECT_EQ(Of(kWrite).size(), c.writes);
}

// Each case is named by its name field, so a failure shows as, for example,
// Phases/FlasherFaultTest.ReportsThePhaseThatFailed/WriteCommand.
INSTANTIATE_TEST_SUITE_P(Phases, FlasherFaultTest, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
