// Fault injection: busy answers, outright failures, unplugging, and the
// request trace.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim/interface.h"
#include "sim/json_writer.h"
#include "sim_support.h"

namespace {

using coralsim::BusyKind;
using coralsim::Interface;
using coralsim::Model;
using simtest::Send;
namespace op = wire::op;

// Runs once for each busy kind: a driver busy puts the busy code in the status word and keeps the
// result OK, while a result busy keeps the status OK and puts the busy code in the result word.
TEST(SimFaultsTest, BusyAnswersCountDownThenRequestsRunAgain) {
    const struct {
        BusyKind kind;
        uint32_t status;
        uint32_t result;
    } kinds[] = {{BusyKind::Driver, wire::kStatusBusy, wire::kResultOk},
                 {BusyKind::Result, wire::kStatusOk, wire::kResultBusy}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind == BusyKind::Driver ? "driver" : "result");
        Interface iface(Model::CB8, "busy");
        // The count of 2 covers the two busy replies in the loop below; the request after them is
        // carried out again.
        iface.InjectBusy(2, k.kind);
        for (int i = 0; i < 2; ++i) {
            const simtest::Reply busy = Send(iface, op::kSetMonitorGain, {0, 0, 5});
            ASSERT_TRUE(busy.ok);
            EXPECT_EQ(busy.Status(), k.status);
            EXPECT_EQ(busy.Result(), k.result);
            // A busy answer carries only the header, so no parameter words come back.
            EXPECT_EQ(busy.bytesReturned, wire::kHeaderBytes);
        }
        // Nothing was carried out while busy; the third request is.
        EXPECT_NE(Send(iface, op::kGetMonitorGain, {0, 0}).Int(wire::kWordParam3), 5);
        // The same set now completes. Together with the read above, this shows the two busy
        // answers were refused outright, not queued for later.
        EXPECT_TRUE(Send(iface, op::kSetMonitorGain, {0, 0, 5}).Done());
    }
}

// The failure count of 2 is spent on two different paths, a command and a raw driver-control
// request, so the injected failure applies to every control code. The third call works again.
TEST(SimFaultsTest, FailuresFailTheCallItselfForEveryControlCode) {
    Interface iface(Model::CB12, "fail");
    iface.InjectFailures(2);
    EXPECT_FALSE(Send(iface, op::kGetHardwareCaps).ok);
    // The 64-byte output buffer is left as it was on failure: zero bytes are reported and its
    // first byte still holds the untouched marker.
    const simtest::Reply control = simtest::Raw(iface, wire::kDriverControlCode,
                                                simtest::ControlRecord(wire::kFunctionDriverInfo), 64);
    EXPECT_FALSE(control.ok);
    EXPECT_EQ(control.bytesReturned, 0u);
    EXPECT_EQ(control.out[0], simtest::kUntouched);
    // This succeeds because the two earlier calls used up the injected failures.
    EXPECT_TRUE(Send(iface, op::kGetHardwareCaps).Done());
}

TEST(SimFaultsTest, UnpluggedInterfaceFailsEveryCallAndKeepsItsStateForTheReplug) {
    Interface iface(Model::CB8, "plug");
    // Bus 3 is set to 99 before unplugging so the read after the replug can show the state was
    // kept.
    ASSERT_TRUE(Send(iface, op::kSetBusOutGain, {3, 99}).Done());
    iface.Unplug();
    EXPECT_FALSE(iface.Plugged());
    EXPECT_FALSE(Send(iface, op::kGetBusOutGain, {3}).ok);
    // While unplugged, the raw driver-control path fails too, not just mixer commands.
    EXPECT_FALSE(simtest::Raw(iface, wire::kDriverControlCode,
                              simtest::ControlRecord(wire::kFunctionDriverInfo), 64).ok);
    // The gain read while unplugged failed and changed nothing, so this read is the first to see
    // 99 after the replug.
    iface.Replug();
    EXPECT_EQ(Send(iface, op::kGetBusOutGain, {3}).Int(wire::kWordParam2), 99);
}

// Reads the file as lines without their line breaks. A file that cannot be opened yields an empty
// vector, because the first getline fails.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Four requests are sent but only the three before StopTrace are traced. The trace is expected to
// hold two lines, one for each request sent while tracing.
TEST(SimFaultsTest, TraceWritesOneLinePerRequestUntilStopped) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "trace.txt";
    Interface iface(Model::CB8, "trace");
    std::string error;
    ASSERT_TRUE(iface.StartTrace(file, error)) << error;
    Send(iface, op::kGetHardwareCaps);
    iface.Unplug();
    Send(iface, op::kGetFlags);  // failed calls are requests too
    iface.Replug();
    iface.StopTrace();
    // Sent after StopTrace, so it must add no line.
    Send(iface, op::kGetHardwareCaps);
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    // Each line holds eight hex digits and a space, then the sent bytes as hex. Both lines share
    // those first nine characters.
    EXPECT_EQ(lines[0], "001d2004 00000000060000000000000000000000000000000000000000000000");
    EXPECT_EQ(lines[1].substr(0, 9), "001d2004 ");
    // Two hex characters for each byte the get-flags request sends, so the failed request is
    // traced in full.
    EXPECT_EQ(lines[1].size(), 9u + 2 * op::kGetFlags.sent);
}

TEST(SimFaultsTest, TraceToAnUnwritablePlaceIsRefused) {
    Interface iface(Model::CB8, "trace");
    std::string error;
    EXPECT_FALSE(iface.StartTrace("/nonexistent-dir/trace.txt", error));
    // The refusal message names the path it could not open.
    EXPECT_NE(error.find("/nonexistent-dir/trace.txt"), std::string::npos);
}

TEST(SimFaultsTest, StateReportCarriesMixerClockAndFaults) {
    Interface iface(Model::CB12, "state");
    // Input 11 on bus 11 is the last send of the 12-channel model, so its pan closes the monitor
    // array. The "pan":42}] fragment depends on that.
    Send(iface, op::kSetMonitorPan, {11, 11, 42});
    Send(iface, op::kSetClock, {2, 96000, 0});
    // An output nominal of 2 reads back as -2 (see the mixer tests), which is why the report shows
    // "nominal":-2.
    Send(iface, op::kSetOutputNominal, {4, 2});
    iface.InjectBusy(3, BusyKind::Result);
    iface.SetFlashDelay(std::chrono::milliseconds(250));
    const std::string json = iface.StateJson();
    for (const char* part : {"\"name\":\"state\"", "\"model\":\"cb12\"", "\"modelName\":\"CoralBeam12\"",
                             "\"plugged\":true", "\"pan\":42}]", "\"source\":2", "\"rate\":96000",
                             "\"sourceName\":\"Word\"", "\"busy\":3", "\"busyKind\":\"result\"",
                             "\"flashDelayMs\":250", "\"firmwareVersionText\":\"1.2.0\"",
                             "\"nominal\":-2", "\"bufferSize\":256"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
    // The fragments alone could sit anywhere, so the braces check that the whole report is one
    // object.
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
}

}  // namespace

namespace {

TEST(SimStateJsonTest, TextIsEscapedSoTheReportStaysJson) {
    const struct {
        const char* raw;
        const char* escaped;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"line\nbreak\t", "\"line\\u000abreak\\u0009\""},
    };
    for (const auto& c : cases) {
        coralsim::JsonWriter writer;
        // With a null name the writer emits only the quoted value, with no key, so Text holds just
        // the escaped string.
        writer.String(nullptr, c.raw);
        EXPECT_EQ(writer.Text(), c.escaped) << c.raw;
    }
}

}  // namespace
