// Building the device list and the device objects, opening and closing,
// the records read at construction, and the flash-ready wait.
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "tests/device/device_fixture.h"

namespace {

using devicetest::operator<<;

// ---------------------------------------------------------------- construction

struct BuildCase {
    const char* name;
    // Each case uses this to spoil the link or the fake before the device is built: an unplugged
    // path, a failing capabilities or driver-info call, or odd meter counts.
    std::function<void(RecordingLink&, FakeDriver&)> spoil;
    const char* errorText;  // empty: valid
    // This is how many requests construction puts on the wire before it stops. It is 0 when the
    // handle cannot be opened, 1 when it stops at the capabilities, and 2 when it reaches the
    // driver-info call.
    size_t calls;
};

class Construction : public testing::TestWithParam<BuildCase> {};

TEST_P(Construction, StepsAndErrorText) {
    RecordingLink link;
    FakeDriver& driver = link.Add("fake:0");
    GetParam().spoil(link, driver);
    CVelk1394 device(link, "fake:0", nullptr, 0);
    // A case expects a valid device exactly when its error text is empty, so one field drives both
    // checks.
    EXPECT_EQ(*GetParam().errorText == '\0', device.IsValid());
    EXPECT_STREQ(GetParam().errorText, device.ErrorText());
    EXPECT_STREQ("fake:0", device.DevicePath());
    // Whatever happened, construction leaves the interface closed.
    EXPECT_EQ(0, device.OpenCount());
    EXPECT_EQ(0, link.OpenHandles());
    const auto calls = link.Calls();
    ASSERT_EQ(GetParam().calls, calls.size());
    if (calls.empty()) return;
    // The capabilities: one plain call, 28 bytes out, 204 back.
    EXPECT_EQ(0x1D2004u, calls[0].code);
    EXPECT_EQ(28u, calls[0].in.size());
    EXPECT_EQ(204u, calls[0].outLength);
    EXPECT_EQ(6u, calls[0].InWord(1));
    EXPECT_EQ(0u, calls[0].InWord(2));
    EXPECT_EQ(0u, calls[0].InWord(4));
    EXPECT_EQ(0u, calls[0].InWord(5));
    if (calls.size() > 1) {
        // The second call uses code 0x1D2008 with function word 3, the same pair ControlWire
        // expects from GetDriverInfo. So it is the driver-info read that the DriverInfoFail case
        // breaks.
        EXPECT_EQ(0x1D2008u, calls[1].code);
        EXPECT_EQ(3u, calls[1].InWord(2));
    }
}

// This writes both meter counts into the fake's capability record, which the device reads only at
// construction.
void SetMeters(FakeDriver& d, uint32_t out, uint32_t in) {
    d.SetCapsWord(wire::caps::kOutputMeterCount, out);
    d.SetCapsWord(wire::caps::kInputMeterCount, in);
}

// 128 + 128 meters are accepted, but 200 + 57 are not. 0xFFFFFFFF + 1 wraps to 0 in 32 bits and is
// still rejected. The meter cases stop after one call, so the counts are judged before the
// driver-info request.
INSTANTIATE_TEST_SUITE_P(
    Device, Construction,
    testing::Values(
        BuildCase{"Valid", [](RecordingLink&, FakeDriver&) {}, "", 2},
        // The capabilities are answered whatever the status words say.
        BuildCase{"CapsStatusNotExamined",
                  [](RecordingLink&, FakeDriver& d) {
                      // A busy status with a failed result still gives a valid device and two
                      // calls. The capabilities reply is taken as it comes, not retried or judged
                      // by its status words.
                      d.Script({Reply(wire::kStatusBusy, wire::kResultFailed)});
                  },
                  "", 2},
        BuildCase{"Unopenable", [](RecordingLink& l, FakeDriver&) { l.unplugged.insert("fake:0"); },
                  "Could not create file handle", 0},
        BuildCase{"CapsFail", [](RecordingLink&, FakeDriver& d) { d.capsFail = true; },
                  "Could not get hardware capabilities", 1},
        BuildCase{"DriverInfoFail", [](RecordingLink&, FakeDriver& d) { d.driverInfoFail = true; },
                  "Could not get driver info struct", 2},
        BuildCase{"TooManyMeters", [](RecordingLink&, FakeDriver& d) { SetMeters(d, 200, 57); },
                  "Invalid meter count in hardware capabilities", 1},
        BuildCase{"MeterCountWraps",
                  [](RecordingLink&, FakeDriver& d) { SetMeters(d, 0xFFFFFFFF, 1); },
                  "Invalid meter count in hardware capabilities", 1},
        BuildCase{"MostMeters", [](RecordingLink&, FakeDriver& d) { SetMeters(d, 128, 128); }, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A path of 260 characters fails with the same text as an unplugged one, and no call at all is
// recorded.
TEST(Construction, PathBeyondTheDriverLimitIsNotOpened) {
    RecordingLink link;
    const std::string path(260, 'p');
    link.Add(path);
    CVelk1394 device(link, path, nullptr, 0);
    EXPECT_FALSE(device.IsValid());
    EXPECT_STREQ("Could not create file handle", device.ErrorText());
    EXPECT_TRUE(link.Calls().empty());
}

// ---------------------------------------------------------------- the list

struct ListCase {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> unplugged;
    bool enumerateFails;
    std::vector<std::string> expected;  // GetDevice(0), GetDevice(1), ...
};

class DeviceList : public testing::TestWithParam<ListCase> {};

// The list comes back in reverse order of enumeration: "a", "b" gives "b", "a". Dropped devices
// close the gap: in "a", "b", "c" with "b" unplugged, the list is "c", "a".
TEST_P(DeviceList, NewestEnumeratedFirst) {
    RecordingLink link;
    for (const auto& path : GetParam().paths) link.Add(path);
    link.unplugged.insert(GetParam().unplugged.begin(), GetParam().unplugged.end());
    // When enumeration fails, the list is empty even though a device was added.
    link.enumerateFails = GetParam().enumerateFails;
    CVelk1394List list(link);
    ASSERT_EQ(int(GetParam().expected.size()), list.Count());
    for (size_t i = 0; i < GetParam().expected.size(); ++i) {
        ASSERT_NE(nullptr, list.GetDevice(int(i)));
        EXPECT_STREQ(GetParam().expected[i].c_str(), list.GetDevice(int(i))->DevicePath());
        EXPECT_TRUE(list.GetDevice(int(i))->IsValid());
    }
    // Both the index equal to Count and -1 are out of range and give nullptr rather than failing.
    EXPECT_EQ(nullptr, list.GetDevice(list.Count()));
    EXPECT_EQ(nullptr, list.GetDevice(-1));
    // Building the list opens each device only to read its records, and then leaves no handle
    // open.
    EXPECT_EQ(0, link.OpenHandles());
    list.Clear();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(nullptr, list.GetDevice(0));
}

INSTANTIATE_TEST_SUITE_P(
    Device, DeviceList,
    testing::Values(ListCase{"Empty", {}, {}, false, {}},
                    ListCase{"EnumerationFails", {"a"}, {}, true, {}},
                    ListCase{"One", {"a"}, {}, false, {"a"}},
                    ListCase{"Two", {"a", "b"}, {}, false, {"b", "a"}},
                    ListCase{"UnpluggedDropped", {"a", "b", "c"}, {"b"}, false, {"c", "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each way a device can fail construction drops it from the list. Only the two good ones remain,
// newest first, and the CB12 model reports its own name.
TEST(DeviceListDrops, EveryKindOfInvalidDevice) {
    RecordingLink link;
    link.Add("ok1");
    link.Add("nocaps").capsFail = true;
    link.Add("noinfo").driverInfoFail = true;
    SetMeters(link.Add("meters"), 300, 0);
    link.Add("unplugged");
    link.unplugged.insert("unplugged");
    link.Add("ok2", FakeDriver::Model::CB12);
    CVelk1394List list(link);
    ASSERT_EQ(2, list.Count());
    EXPECT_STREQ("ok2", list.GetDevice(0)->DevicePath());
    EXPECT_STREQ("CoralBeam12", list.GetDevice(0)->ModelName());
    EXPECT_STREQ("ok1", list.GetDevice(1)->DevicePath());
    EXPECT_EQ(0, link.OpenHandles());
}

// ---------------------------------------------------------------- open and close

TEST_F(DeviceTest, OpenAndCloseAreIdempotent) {
    // The steps run in order. Open on an open device keeps the count at 1 and one handle, and
    // Close on a closed one keeps 0, so repeated calls are not counted up.
    struct Step {
        void (CVelk1394::*action)();
        int openCount;
        int handles;
    } steps[] = {
        {&CVelk1394::Open, 1, 1},  {&CVelk1394::Close, 0, 0}, {&CVelk1394::Close, 0, 0},
        {&CVelk1394::Open, 1, 1},  {&CVelk1394::Open, 1, 1},  {&CVelk1394::Close, 0, 0},
    };
    // The device is closed first so the table starts from a known closed state.
    device->Close();
    for (const auto& step : steps) {
        (device.get()->*step.action)();
        EXPECT_EQ(step.openCount, device->OpenCount());
        EXPECT_EQ(step.handles, link.OpenHandles());
    }
}

// Every operation on a closed device fails or returns nullptr without reaching the link.
// GetFlashReady still sets ready to 0, overwriting the 1 it was given.
TEST_F(DeviceTest, ClosedDeviceMakesNoCalls) {
    device->Close();
    int32_t value = 0;
    int ready = 1;
    EXPECT_FALSE(device->SetMonitorGain(0, 0, 1));
    EXPECT_FALSE(device->GetMonitorGain(0, 0, value));
    EXPECT_EQ(nullptr, device->GetMeters());
    EXPECT_FALSE(device->GetDriverInfo());
    EXPECT_FALSE(device->GetFlashReady(ready));
    EXPECT_EQ(0, ready);
    device->SetBufferSize(128);
    EXPECT_TRUE(link.Calls().empty());
}

TEST_F(DeviceTest, ReopeningAnUnpluggedInterfaceInvalidatesIt) {
    // Unplugging an open device makes the next request fail. Reopening then fails as construction
    // would, marks the device invalid with the same text, and leaves the count at 0.
    link.unplugged.insert(kPath);
    EXPECT_FALSE(device->SetMonitorGain(0, 0, 1));
    device->Close();
    device->Open();
    EXPECT_FALSE(device->IsValid());
    EXPECT_STREQ("Could not create file handle", device->ErrorText());
    EXPECT_EQ(0, device->OpenCount());
}

// ---------------------------------------------------------------- records

TEST_F(DeviceTest, RecordsReadAtConstruction) {
    // Each entry pairs a const getter with the value the fake's default records hold, so one loop
    // checks every record.
    struct Field {
        const char* name;
        uint32_t (CVelk1394::*get)() const;
        uint32_t expected;
    } fields[] = {
        {"vendor", &CVelk1394::VendorWord, 0x0A1CB000},
        {"model", &CVelk1394::ModelCode, 0xCB8},
        {"clock sources", &CVelk1394::ClockSources, 0x1F},
        {"pipes", &CVelk1394::PipeCount, 10},
        {"output meters", &CVelk1394::OutputMeterCount, 10},
        {"input meters", &CVelk1394::InputMeterCount, 10},
        {"firmware", &CVelk1394::FirmwareVersion, 0x01020300},
        {"firmware 2", &CVelk1394::FirmwareVersion2, 0x01010000},
        {"driver", &CVelk1394::DriverVersion, 0x02050100},
        {"min buffer", &CVelk1394::MinBufferSize, 64},
        {"max buffer", &CVelk1394::MaxBufferSize, 2048},
        {"buffer", &CVelk1394::BufferSize, 256},
        {"meter reply", &CVelk1394::MeterBufferLength, 144},
    };
    // Read once: a later change in the interface does not show.
    driver.SetCapsWord(wire::caps::kFirmwareVersion, 0x09000000);
    // The fake's firmware word was changed after construction, but the getter still reports
    // 0x01020300. The records are copies taken when the device was built.
    for (const auto& f : fields) EXPECT_EQ(f.expected, (device.get()->*f.get)()) << f.name;
    EXPECT_STREQ("CoralBeam8", device->ModelName());
    // Caps exposes the raw capability bytes. The 32 bytes from offset 52 must match the fake's
    // record byte for byte.
    EXPECT_EQ(0, std::memcmp(driver.caps.data() + 52, device->Caps() + 52, 32));
}

// The reply length is 64 + 4 × (out + in). For 10 + 10 that is 64 + 80 = 144, and for 128 + 128 it
// is 64 + 1024 = 1088.
TEST(Records, MeterReplyLengthFollowsTheCounts) {
    struct Case {
        uint32_t out, in, length;
    } cases[] = {{10, 10, 144}, {12, 12, 160}, {0, 0, 64}, {128, 128, 1088}};
    for (const auto& c : cases) {
        RecordingLink link;
        SetMeters(link.Add("m"), c.out, c.in);
        CVelk1394 device(link, "m", nullptr, 0);
        ASSERT_TRUE(device.IsValid());
        EXPECT_EQ(c.length, device.MeterBufferLength()) << c.out << "+" << c.in;
        device.Open();
        const uint8_t* reply = device.GetMeters();
        ASSERT_NE(nullptr, reply);
        // The fake writes each value's own offset: the last one proves the length.
        if (c.length > wire::meters::kValues) {
            EXPECT_EQ(c.length - 4, wire::GetU32(reply, c.length - 4));
        }
    }
}

TEST(Records, UnterminatedModelNameIsCut) {
    RecordingLink link;
    FakeDriver& driver = link.Add("n");
    // The whole model-name field is filled with 'X' and has no terminator. ModelName must still
    // stop, giving exactly 31 characters.
    std::fill_n(driver.caps.begin() + wire::caps::kModelName, wire::caps::kModelNameBytes, 'X');
    CVelk1394 device(link, "n", nullptr, 0);
    EXPECT_EQ(std::string(31, 'X'), device.ModelName());
}

TEST_F(DeviceTest, DriverInfoRefreshKeepsOldRecordOnFailure) {
    // SetBufferSize does not change the stored record, which is still 256 here. Only a successful
    // GetDriverInfo refreshes it, and a failed refresh keeps 512 even though 1024 was asked for.
    device->SetBufferSize(512);
    EXPECT_EQ(256u, device->BufferSize());
    EXPECT_TRUE(device->GetDriverInfo());
    EXPECT_EQ(512u, device->BufferSize());
    driver.driverInfoFail = true;
    device->SetBufferSize(1024);
    EXPECT_FALSE(device->GetDriverInfo());
    EXPECT_EQ(512u, device->BufferSize());
}

// ---------------------------------------------------------------- waiting for the flash

struct WaitCase {
    const char* name;
    uint32_t firmware;
    // These replies are scripted in order. Once they are used up, the fake answers "ready".
    std::vector<ScriptedReply> replies;  // then ready
    bool ok;
    size_t calls;
};

class WaitFlash : public DeviceTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitFlash, Polls) {
    RecordingLink local;
    FakeDriver& d = local.Add("w");
    // The firmware version in the capabilities decides whether WaitFlashReady queries the flash at
    // all.
    d.SetCapsWord(wire::caps::kFirmwareVersion, GetParam().firmware);
    CVelk1394 dev(local, "w", nullptr, 0);
    dev.Open();
    // Clearing the calls made by construction and Open leaves only the wait's own queries to
    // count.
    local.ClearCalls();
    for (const auto& reply : GetParam().replies) d.Script({reply});
    EXPECT_EQ(GetParam().ok, dev.WaitFlashReady());
    EXPECT_EQ(GetParam().calls, local.Calls().size());
}

const ScriptedReply kNotReady = Reply(wire::kStatusOk, wire::kResultNotReady);

INSTANTIATE_TEST_SUITE_P(
    Device, WaitFlash,
    testing::Values(
        WaitCase{"OldFirmwareNeverAsks", wire::MakeVersion(0, 74, 9, 0xFF), {kNotReady}, true, 0},
        WaitCase{"Firmware075Asks", wire::MakeVersion(0, 75, 0), {}, true, 1},
        WaitCase{"Major1Minor0Asks", wire::MakeVersion(1, 0, 0), {kNotReady, kNotReady}, true, 3},
        WaitCase{"QueryFails", wire::MakeVersion(1, 0, 0), {kNotReady, CallFails()}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The fake turns ready only once more than 2000 ms have passed since the
// first query, so the device, which started its clock before that query,
// is past its limit when it sees "ready": the time test must come first.
TEST_F(DeviceTest, ReadyAfterTheLimitIsATimeOut) {
    std::optional<std::chrono::steady_clock::time_point> first;
    // The first query's time is the origin. Each query is answered "ready" only once it comes more
    // than 2000 ms after that.
    link.beforeAnswer = [&](const RecordedCall& call, FakeDriver& d) {
        if (!first) first = call.when;
        const bool late = call.when - *first > std::chrono::milliseconds(2000);
        d.Script({Reply(wire::kStatusOk, late ? wire::kResultOk : wire::kResultNotReady)});
    };
    EXPECT_FALSE(device->WaitFlashReady());
    const auto calls = link.Calls();
    ASSERT_GE(calls.size(), 2u);
    // It gave up at the first query past the limit, not later.
    EXPECT_LE(calls[calls.size() - 2].when - calls.front().when, std::chrono::milliseconds(2000));
}

// Between polls the mutex is free: a request from another thread gets
// through while the wait goes on, and here it is what makes the flash ready.
TEST_F(DeviceTest, WaitLetsOtherRequestsThrough) {
    std::atomic<bool> sawMixer{false};
    // Any monitor-category request sets the flag, and flash queries are answered "ready" only
    // after it is set.
    link.beforeAnswer = [&](const RecordedCall& call, FakeDriver& d) {
        if (call.InWord(4) == wire::kCatMonitor) sawMixer = true;
        if (call.InWord(4) == wire::kCatFlash)
            d.Script({Reply(wire::kStatusOk, sawMixer ? wire::kResultOk : wire::kResultNotReady)});
    };
    std::atomic<bool> waitResult{false};
    // If the wait held the device for its whole length, the gain set could only get through after
    // the wait timed out, and waitResult would be false.
    std::thread waiter([&] { waitResult = device->WaitFlashReady(); });
    while (link.Calls().empty()) std::this_thread::yield();
    EXPECT_TRUE(device->SetMonitorGain(1, 1, 5));
    waiter.join();
    EXPECT_TRUE(waitResult);
}

}  // namespace
