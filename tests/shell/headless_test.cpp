// mixquill --headless as a user runs it: no display, a coralsim daemon of
// its own, an OSC client, the interface pulled and put back, and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/osc_client.h"
#include "tests/tools/json_lite.h"
#include "tests/tools/process.h"
#include "tests/tools/sim_daemon.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The simulator's name for its CB12, passed to every control command.
constexpr const char* kInterface = "01-cb12";

using testsupport::FreeUdpPort;

// Each test gets its own simulator daemon with one CB12 and its own home, config and runtime
// folders under the scratch folder.
class Headless : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // An ASSERT in SetUp ends the test before any body runs.
        ASSERT_TRUE(sim.Start({"cb12"}, error)) << error;
        // The runtime folder must exist, because XDG_RUNTIME_DIR points at it.
        fs::create_directories(Home() / "run");
        // Starts from the simulator's environment, so the engine finds that daemon, then adds the
        // entries below.
        env = sim.Environment();
        // No display of any kind: the engine needs none.
        for (const std::string& entry :
             {std::string("DISPLAY="), std::string("WAYLAND_DISPLAY="), std::string("QT_QPA_PLATFORM="),
              "HOME=" + Home().string(), "XDG_CONFIG_HOME=" + (Home() / "config").string(),
              "XDG_RUNTIME_DIR=" + (Home() / "run").string()})
            env.push_back(entry);
        // Picked anew for each test and passed to the engine with --osc.
        port = FreeUdpPort();
    }

    fs::path Home() const { return sim.Scratch() / "home"; }

    // The engine's output goes to headless.log, which the tests read back to follow its state.
    void Start() {
        std::string error;
        ASSERT_TRUE(engine.Start({MIXQUILL_PATH, "--headless", "--osc", std::to_string(port)}, env,
                                 sim.Scratch() / "headless.log", error))
            << error;
    }

    // Rereads the whole log on each call, so a wait sees lines written since the last read.
    std::string Log() const {
        std::ifstream in(sim.Scratch() / "headless.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Polls the log until the text appears or `limit` passes.
    bool LogSays(const std::string& text, std::chrono::seconds limit = 20s) {
        return testproc::WaitFor([&] { return Log().find(text) != std::string::npos; }, limit);
    }
    // Reads the CB12's state through the daemon's control command; -1 when the path is absent, so
    // a wait keeps polling.
    int64_t State(const std::string& path) {
        return testjson::IntAt(sim.Ctl({"state", kInterface}).out, path).value_or(-1);
    }

    // Asks until the engine answers (its socket may be a moment behind its
    // log line), then returns what /desk/connected said.
    std::vector<int32_t> AskConnected(testsupport::OscClient& client) {
        // Stays empty if the engine never answers within 10 seconds, which makes the caller's
        // comparison fail.
        std::vector<int32_t> answer;
        testproc::WaitFor(
            [&] {
                client.Send("/desk/connected");
                // Polls up to 10 times, 20 ms apart, before sending the request again.
                for (int i = 0; i < 10 && client.At("/desk/connected").empty(); ++i) {
                    std::this_thread::sleep_for(20ms);
                    client.Poll();
                }
                if (client.At("/desk/connected").empty()) return false;
                // Takes the integers of the latest answer.
                answer = client.At("/desk/connected").back().ints;
                return true;
            },
            10s);
        return answer;
    }

    e2e::SimDaemon sim;
    testproc::Daemon engine;
    testproc::Env env;
    uint16_t port = 0;
};

TEST_F(Headless, RunsWithoutADisplayAndAnswersOsc) {
    Start();
    ASSERT_TRUE(LogSays("interface found: CoralBeam12")) << Log();
    ASSERT_TRUE(LogSays("OSC remote control listening on 127.0.0.1:" + std::to_string(port))) << Log();
    testsupport::OscClient client;
    ASSERT_TRUE(client.Ready());
    client.To(port);
    // The engine must report one connected interface.
    EXPECT_EQ(AskConnected(client), std::vector<int32_t>{1}) << Log();
    // OSC numbers are 1-based and state paths 0-based: input 12, bus 11 is "inputs.11.monitor.10".
    client.SendFloat("/input/12/bus/11/gain", -6.0f);
    // Waits for the exact raw value the daemon stores for the send.
    EXPECT_TRUE(testproc::WaitFor([&] { return State("inputs.11.monitor.10.gain") == 8408526; }, 20s))
        << Log();
    EXPECT_TRUE(engine.Alive());
}

TEST_F(Headless, SurvivesUnplugAndReplugAndSaysSo) {
    Start();
    ASSERT_TRUE(LogSays("OSC remote control listening")) << Log();
    // Pulls the interface while the engine runs; the engine must log that it is gone.
    sim.Ctl({"unplug", kInterface});
    ASSERT_TRUE(LogSays("offline: the CoralBeam12 does not answer")) << Log();
    sim.Ctl({"replug", kInterface});
    ASSERT_TRUE(LogSays("back: the CoralBeam12 answers again")) << Log();
    testsupport::OscClient client;
    ASSERT_TRUE(client.Ready());
    client.To(port);
    // OSC bus 3 is "busses.2" in the state; the write must reach the interface after the replug.
    client.SendInt("/bus/3/mute", 1);
    EXPECT_TRUE(testproc::WaitFor([&] { return State("busses.2.mute") == 1; }, 20s)) << Log();
    EXPECT_TRUE(engine.Alive());
}

TEST_F(Headless, WaitsForAnInterfaceRatherThanEnding) {
    // Unplugged before the engine starts, so it finds no interface at startup.
    sim.Ctl({"unplug", kInterface});
    Start();
    ASSERT_TRUE(LogSays("waiting for an interface")) << Log();
    // Gives the engine time to end if it were going to.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(engine.Alive()) << Log();
    sim.Ctl({"replug", kInterface});
    EXPECT_TRUE(LogSays("interface found: CoralBeam12")) << Log();
}

TEST_F(Headless, SigtermStoresTheSessionInFlash) {
    Start();
    ASSERT_TRUE(LogSays("OSC remote control listening")) << Log();
    // A close stores only after an answered poll: give the poll a few turns.
    std::this_thread::sleep_for(500ms);
    ::kill(engine.Pid(), SIGTERM);
    // The store on exit may take a while, hence the long limit.
    ASSERT_TRUE(testproc::WaitFor([&] { return !engine.Alive(); }, 60s)) << Log();
    EXPECT_NE(Log().find("session stored in the interface's flash"), std::string::npos) << Log();
    // Reads one word of the interface's flash at 0xE000 and expects the pattern the stored session
    // leaves there.
    const testproc::Result flash = sim.Ctl({"flash-read", kInterface, "0xE000", "1"});
    EXPECT_NE(flash.out.find("00000800"), std::string::npos) << flash.out << flash.err;
}

TEST_F(Headless, QuitStoresNothingWhileTheInterfaceIsAway) {
    Start();
    ASSERT_TRUE(LogSays("OSC remote control listening")) << Log();
    sim.Ctl({"unplug", kInterface});
    ASSERT_TRUE(LogSays("offline:")) << Log();
    // Asks the running engine to quit from a second process, which must exit with 0.
    const testproc::Result quit = testproc::Run({MIXQUILL_PATH, "--quit"}, env, 90s);
    EXPECT_EQ(quit.exitCode, 0) << quit.err;
    ASSERT_TRUE(testproc::WaitFor([&] { return !engine.Alive(); }, 60s)) << Log();
    // With the interface away, the engine must say it stored nothing.
    EXPECT_NE(Log().find("the session was not stored"), std::string::npos) << Log();
    sim.Ctl({"replug", kInterface});
    // Read after the replug; the same flash word must still hold the pattern it had without a
    // store.
    const testproc::Result flash = sim.Ctl({"flash-read", kInterface, "0xE000", "1"});
    EXPECT_NE(flash.out.find("ffffffff"), std::string::npos) << flash.out;
}

}  // namespace
