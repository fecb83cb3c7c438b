// The retrying transport, the calls made without it, and the block words
// that carry over from one request to the next.
#include <cstring>

#include "tests/device/device_fixture.h"

namespace {

using devicetest::operator<<;

struct RetryCase {
    const char* name;
    std::vector<ScriptedReply> replies;  // then done
    bool ok;
    size_t calls;
};

class Retry : public DeviceTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(Retry, CallsAndOutcome) {
    for (const auto& reply : GetParam().replies) driver.Script({reply});
    EXPECT_EQ(GetParam().ok, device->SetMonitorGain(0, 0, 1));
    EXPECT_EQ(GetParam().calls, link.Calls().size());
}

std::vector<ScriptedReply> Repeat(const ScriptedReply& reply, int times) {
    return std::vector<ScriptedReply>(size_t(times), reply);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Retry,
    testing::Values(
        RetryCase{"Done", {}, true, 1},
        RetryCase{"DriverBusyTwice", Repeat(DriverBusy(), 2), true, 3},
        RetryCase{"InterfaceBusyTwice", Repeat(InterfaceBusy(), 2), true, 3},
        RetryCase{"BothBusyKinds", {DriverBusy(), InterfaceBusy(), DriverBusy()}, true, 4},
        RetryCase{"AlwaysDriverBusy", Repeat(DriverBusy(), 11), false, 10},
        RetryCase{"AlwaysInterfaceBusy", Repeat(InterfaceBusy(), 11), false, 10},
        RetryCase{"CallFails", {CallFails()}, false, 1},
        RetryCase{"BusyThenCallFails", {DriverBusy(), CallFails()}, false, 2},
        RetryCase{"OtherStatus", {Reply(wire::kStatusInvalid, wire::kResultOk)}, false, 1},
        RetryCase{"OtherResult", {ResultFailed()}, false, 1},
        // A failed status wins over a busy result word.
        RetryCase{"FailedStatusBusyResult",
                  {Reply(wire::kStatusInvalid, wire::kResultBusy)}, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The meter reply is its own output buffer: the busy test reads its header.
TEST_F(DeviceTest, MeterRequestRetriesOnItsOwnReplyHeader) {
    driver.Script({DriverBusy(), InterfaceBusy()});
    const uint8_t* first = device->GetMeters();
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(3u, link.Calls().size());
    EXPECT_EQ(device->MeterBufferLength(), link.Calls().back().outLength);

    driver.Script({Words({{wire::meters::kStatusWord / 4, 0x300}, {16, 0x5555}})});
    const uint8_t* second = device->GetMeters();
    EXPECT_EQ(first, second);  // one buffer, overwritten by each poll
    EXPECT_EQ(0x300u, wire::GetU32(second, wire::meters::kStatusWord));
    EXPECT_EQ(0x5555u, wire::GetU32(second, wire::meters::kValues));

    driver.Script({CallFails()});
    EXPECT_EQ(nullptr, device->GetMeters());
}

// The ready query is one plain call: busy is an answer ("not ready"), never
// a reason to ask again, and only the result word decides.
struct ReadyCase {
    const char* name;
    ScriptedReply reply;
    bool ok;
    int ready;
};

class FlashReady : public DeviceTest, public testing::WithParamInterface<ReadyCase> {};

TEST_P(FlashReady, OneCall) {
    driver.Script({GetParam().reply});
    int ready = -1;
    EXPECT_EQ(GetParam().ok, device->GetFlashReady(ready));
    EXPECT_EQ(GetParam().ready, ready);
    EXPECT_EQ(1u, link.Calls().size());
}

INSTANTIATE_TEST_SUITE_P(
    Transport, FlashReady,
    testing::Values(ReadyCase{"Ready", {}, true, 1},
                    ReadyCase{"NotReady", Reply(wire::kStatusOk, wire::kResultNotReady), true, 0},
                    ReadyCase{"InterfaceBusy", InterfaceBusy(), true, 0},
                    ReadyCase{"DriverBusyStatusIgnored", DriverBusy(), true, 1},
                    ReadyCase{"CallFails", CallFails(), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- leftover words

TEST_F(DeviceTest, ShortWriteSendsLeftoverDataWords) {
    uint32_t first[64];
    for (uint32_t i = 0; i < 64; ++i) first[i] = 0xA0000000 + i;
    ASSERT_TRUE(device->WriteFlash(0x20000, 64, first));
    const uint32_t second[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    link.ClearCalls();
    ASSERT_TRUE(device->WriteFlash(0x20100, 10, second));
    const RecordedCall call = OnlyCall();
    ASSERT_EQ(292u, call.in.size());
    EXPECT_EQ(72u, call.InWord(1));
    EXPECT_EQ(10u, call.InWord(8));
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(second[i], call.InWord(9 + i));
    for (uint32_t i = 10; i < 64; ++i) EXPECT_EQ(first[i], call.InWord(9 + i)) << i;
}

// Parameter words a request does not write are sent as the last request
// (or its reply) left them.
TEST_F(DeviceTest, UnwrittenParameterWordsCarryOver) {
    ASSERT_TRUE(device->SetMonitorGain(4, 6, 0x777));
    link.ClearCalls();
    int32_t gain = 0;
    ASSERT_TRUE(device->GetPipeOutGain(1, gain));
    ASSERT_TRUE(device->SetClock(-1, 48000));
    const auto calls = link.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(1u, calls[0].InWord(7));
    EXPECT_EQ(6u, calls[0].InWord(8));  // the bus the monitor request left there
    EXPECT_EQ(0u, calls[1].InWord(9));  // SetClock writes its third word itself
}

struct StaleCase {
    const char* name;
    ScriptedReply failure;
};

// Directly and, on Windows, through the Win32 link.
class StaleGet : public DeviceTest, public testing::WithParamInterface<std::tuple<StaleCase, Via>> {
protected:
    Via Through() const override { return std::get<1>(GetParam()); }
    const StaleCase& Case() const { return std::get<0>(GetParam()); }
};

// A get whose exchange fails still hands back its result word: whatever the
// block held, here the gain the set before it wrote.
TEST_P(StaleGet, ReturnsWhatTheBlockHeld) {
    ASSERT_TRUE(device->SetMonitorGain(2, 3, 0x4242));
    driver.Script({Case().failure});
    int32_t gain = 0;
    EXPECT_FALSE(device->GetMonitorGain(2, 3, gain));
    EXPECT_EQ(0x4242, gain);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, StaleGet,
    testing::Combine(testing::Values(StaleCase{"CallFails", CallFails()},
                                     StaleCase{"StatusFails", Reply(wire::kStatusInvalid, wire::kResultOk)}),
                     testing::ValuesIn(EveryVia())),
    NameWithVia);

struct MinusOneCase {
    const char* name;
    std::vector<ScriptedReply> replies;
};

// Directly and, on Windows, through the Win32 link.
class MinusOne : public DeviceTest, public testing::WithParamInterface<std::tuple<MinusOneCase, Via>> {
protected:
    Via Through() const override { return std::get<1>(GetParam()); }
    const MinusOneCase& Case() const { return std::get<0>(GetParam()); }
};

TEST_P(MinusOne, ClockAndFlagsReadMinusOneOnFailure) {
    for (const auto& reply : Case().replies) driver.Script({reply});
    int32_t source = 0, rate = 0, flags = 0;
    EXPECT_FALSE(device->GetClock(source, rate));
    for (const auto& reply : Case().replies) driver.Script({reply});
    EXPECT_FALSE(device->GetFlags(flags));
    EXPECT_EQ(-1, source);
    EXPECT_EQ(-1, rate);
    EXPECT_EQ(-1, flags);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, MinusOne,
    testing::Combine(
        testing::Values(MinusOneCase{"CallFails", {CallFails()}},
                        MinusOneCase{"ResultFails", {Reply(wire::kStatusOk, wire::kResultFailed, {{7, 5}, {8, 44100}})}}),
        testing::ValuesIn(EveryVia())),
    NameWithVia);

// ---------------------------------------------------------------- flash reads

TEST_F(DeviceTest, ReadFlashCopiesAFullDataArea) {
    uint32_t pattern[64];
    for (uint32_t i = 0; i < 64; ++i) pattern[i] = i * 0x01010101u;
    ASSERT_TRUE(device->WriteFlash(0x30000, 64, pattern));
    uint32_t words[64] = {};
    uint32_t result = 99;
    EXPECT_TRUE(device->ReadFlash(0x30000, 64, words, result));
    EXPECT_EQ(0u, result);
    EXPECT_EQ(0, std::memcmp(pattern, words, sizeof words));
}

struct FailedReadCase {
    const char* name;
    ScriptedReply reply;
    uint32_t count;
    uint32_t result;  // handed back
    size_t calls;
};

// Directly and, on Windows, through the Win32 link.
class FailedRead : public DeviceTest, public testing::WithParamInterface<std::tuple<FailedReadCase, Via>> {
protected:
    Via Through() const override { return std::get<1>(GetParam()); }
    const FailedReadCase& Case() const { return std::get<0>(GetParam()); }
};

TEST_P(FailedRead, ResultHandedBackBufferUntouched) {
    // The previous reply leaves result word 12 in the block.
    driver.Script({InterfaceBusy()});
    int ready = 0;
    device->GetFlashReady(ready);
    link.ClearCalls();
    driver.Script({Case().reply});
    uint32_t words[65];
    std::fill(std::begin(words), std::end(words), 0x5A5A5A5A);
    uint32_t result = 99;
    EXPECT_FALSE(device->ReadFlash(0x40000, Case().count, words, result));
    EXPECT_EQ(Case().result, result);
    for (uint32_t w : words) EXPECT_EQ(0x5A5A5A5Au, w);
    EXPECT_EQ(Case().calls, link.Calls().size());
}

INSTANTIATE_TEST_SUITE_P(
    Transport, FailedRead,
    testing::Combine(
        testing::Values(
            FailedReadCase{"DriverResult", Reply(wire::kStatusOk, 7, {{9, 1}, {10, 2}}), 2, 7, 1},
            FailedReadCase{"CallFails", CallFails(), 64, 12, 1},
            // More words than the data area holds: refused before any request.
            FailedReadCase{"TooManyWords", {}, 65, 12, 0}),
        testing::ValuesIn(EveryVia())),
    NameWithVia);

TEST_F(DeviceTest, OversizeWriteIsRefused) {
    uint32_t words[65] = {};
    EXPECT_FALSE(device->WriteFlash(0x40000, 65, words));
    EXPECT_TRUE(link.Calls().empty());
}

}  // namespace
