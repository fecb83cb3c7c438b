// A device object over a recording link with one fake interface, opened and
// with the construction's calls forgotten. On Windows a test may reach the
// same interface through the Win32 link instead, its system calls answered
// from the recording link (FakeWin32Api).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "device/velk1394.h"
#include "tests/device/case_name.h"
#include "tests/device/recording_link.h"
#ifdef _WIN32
#include "tests/device/fake_win32.h"
#endif

// The way from the device object to the fake interface.
enum class Via { Direct, Win32 };

// Every way this platform has.
inline std::vector<Via> EveryVia() {
#ifdef _WIN32
    return {Via::Direct, Via::Win32};
#else
    return {Via::Direct};
#endif
}

// A parameterised case name with the way appended when it is not the direct one.
inline std::string ViaSuffix(Via via) { return via == Via::Win32 ? "_ViaWin32" : ""; }

// Names the cases of a (case, way) parameter: the case's name and the way.
struct NameWithViaOf {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(std::get<0>(info.param).name) + ViaSuffix(std::get<1>(info.param));
    }
};
inline constexpr NameWithViaOf NameWithVia{};

class DeviceTest : public testing::Test {
protected:
    // Which way SetUp builds the device; parameterised fixtures choose.
    virtual Via Through() const { return Via::Direct; }

    driver::Link& LinkFor(Via via) {
#ifdef _WIN32
        if (via == Via::Win32) return win32Link;
#endif
        (void)via;
        return link;
    }

    void SetUp() override {
        device = std::make_unique<CVelk1394>(LinkFor(Through()), kPath, nullptr, 0);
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
#ifdef _WIN32
    FakeWin32Api win32Api{link};
    driver::Win32Link win32Link{win32Api};
#endif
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
