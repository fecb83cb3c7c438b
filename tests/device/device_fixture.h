// A device object over a recording link with one fake interface, opened and
// with the construction's calls forgotten.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "device/velk1394.h"
#include "tests/device/case_name.h"
#include "tests/device/recording_link.h"

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<CVelk1394>(link, kPath, nullptr, 0);
        ASSERT_TRUE(device->IsValid()) << device->ErrorText();
        device->Open();
        link.ClearCalls();
    }

    // The one call the last operation made.
    RecordedCall OnlyCall() const {
        auto calls = link.Calls();
        EXPECT_EQ(1u, calls.size());
        return calls.empty() ? RecordedCall{} : calls.back();
    }

    static constexpr const char* kPath = "fake:0";
    RecordingLink link;
    FakeDriver& driver = link.Add(kPath);
    std::unique_ptr<CVelk1394> device;
};

inline ScriptedReply CallFails() {
    ScriptedReply reply;
    reply.callOk = false;
    return reply;
}
inline ScriptedReply DriverBusy() { return Reply(wire::kStatusBusy, wire::kResultOk); }
inline ScriptedReply InterfaceBusy() { return Reply(wire::kStatusOk, wire::kResultBusy); }
inline ScriptedReply ResultFailed() { return Reply(wire::kStatusOk, wire::kResultFailed); }
inline ScriptedReply Words(std::vector<std::pair<size_t, uint32_t>> words) {
    return Reply(wire::kStatusOk, wire::kResultOk, std::move(words));
}
