// The real program against its own coralsim daemon: closing by signal and
// by `mixquill --quit` stores what the user's close stores.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/osc_client.h"
#include "tests/tools/json_lite.h"
#include "tests/tools/process.h"
#include "tests/tools/sim_daemon.h"

namespace {

namespace fs = std::filesystem;
using testproc::Env;

// Blanking these three variables leaves the program no display to open. The bad --osc and --web
// runs below use it too, and they must still exit with code 2.
const Env kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

TEST(MixquillProcess, HelpAndVersionNeedNoDisplay) {
    const testproc::Result version = testproc::Run({MIXQUILL_PATH, "--version"}, kNoDisplay);
    EXPECT_EQ(0, version.exitCode);
    // The version line is the program name, the build's version text and one newline, all on
    // standard output.
    EXPECT_EQ("mixquill " CORALBEAM_VERSION_TEXT "\n", version.out);
    const testproc::Result help = testproc::Run({MIXQUILL_PATH, "--help"}, kNoDisplay);
    EXPECT_EQ(0, help.exitCode);
    EXPECT_NE(std::string::npos, help.out.find("--screenshot FILE"));
}

TEST(MixquillProcess, WithoutADisplaySaysWhatItNeedsInOneLine) {
    const testproc::Result run = testproc::Run({MIXQUILL_PATH}, kNoDisplay);
    EXPECT_EQ(1, run.exitCode);
    // There is exactly one newline in the error output, so the whole complaint is a single line,
    // and it names --screenshot as the way to run without a display.
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("--screenshot")) << run.err;
}

class RunningConsole : public testing::Test {
protected:
    // Each test gets a running simulated CB8 and an environment with the offscreen Qt platform.
    // HOME, XDG config and XDG runtime all point into the simulator's scratch folder, so settings
    // and the console's socket land there.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start({"cb8"}, error)) << error;
        // The runtime folder must exist before the console starts, because the socket checked in
        // StartConsole is made under it.
        fs::create_directories(Home() / "run");
        env = sim.Environment();
        for (const std::string& entry :
             {std::string("QT_QPA_PLATFORM=offscreen"), "HOME=" + Home().string(),
              "XDG_CONFIG_HOME=" + (Home() / "config").string(),
              "XDG_RUNTIME_DIR=" + (Home() / "run").string()})
            env.push_back(entry);
    }

    fs::path Home() const { return sim.Scratch() / "home"; }
    fs::path SettingsFile() const { return Home() / "config" / "Velk" / "Mixquill.conf"; }

    // The console is up once it listens for --quit.
    void StartConsole(std::vector<std::string> args = {}) {
        std::string error;
        args.insert(args.begin(), MIXQUILL_PATH);
        ASSERT_TRUE(console.Start(args, env, sim.Scratch() / "mixquill.log", error)) << error;
        const fs::path socket = Home() / "run" / "mixquill" / ("console-" + std::to_string(console.Pid()));
        ASSERT_TRUE(testproc::WaitFor([&] { return fs::exists(socket); }, std::chrono::seconds(30)))
            << Log();
        // A close stores the session only when the interface answered the
        // last meter poll: give the 50 ms poll a few turns.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    std::string Log() const {
        std::ifstream in(sim.Scratch() / "mixquill.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // What a close stores: the session record's size word at the flash
    // session's start, and the window's settings.
    void ExpectClosedAsTheUserCloses() {
        ASSERT_TRUE(testproc::WaitFor([&] { return !console.Alive(); }, std::chrono::seconds(60))) << Log();
        EXPECT_TRUE(fs::exists(SettingsFile())) << Log();
        const testproc::Result flash = sim.Ctl({"flash-read", "01-cb8", "0xE000", "1"});
        EXPECT_NE(std::string::npos, flash.out.find("00000800")) << flash.out << flash.err;
    }

    e2e::SimDaemon sim;
    testproc::Daemon console;
    Env env;
};

TEST_F(RunningConsole, SigtermClosesLikeTheUser) {
    StartConsole();
    ::kill(console.Pid(), SIGTERM);
    ExpectClosedAsTheUserCloses();
}

TEST_F(RunningConsole, QuitAsksTheRunningConsoleToClose) {
    StartConsole();
    const testproc::Result quit = testproc::Run({MIXQUILL_PATH, "--quit"}, env, std::chrono::seconds(90));
    EXPECT_EQ(0, quit.exitCode) << quit.err;
    ExpectClosedAsTheUserCloses();
    // With the console gone, a second --quit finds no console: it exits with code 1 and a message
    // saying so.
    const testproc::Result again = testproc::Run({MIXQUILL_PATH, "--quit"}, env);
    EXPECT_EQ(1, again.exitCode);
    EXPECT_NE(std::string::npos, again.err.find("no console is running"));
}

// Width and height from a PNG's header chunk: which picture was written.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // Joins four bytes most significant first, so bytes 00 00 03 09 give 777.
    auto word = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               header[at + 3];
    };
    return {word(16), word(20)};
}

// No console is started here; each screenshot run is its own process against the simulator.
// Afterwards there must be no settings file, and the flash word must still read ffffffff rather
// than a session's size word.
TEST_F(RunningConsole, ScreenshotsStoreNothing) {
    const std::pair<const char*, std::pair<uint32_t, uint32_t>> cases[] = {
        {"--screenshot", {777, 518}},           // the CB8 desk
        {"--screenshot-settings", {303, 283}},  // its settings dialog
    };
    for (const auto& [option, size] : cases) {
        const fs::path picture = sim.Scratch() / "picture.png";
        const testproc::Result run = testproc::Run({MIXQUILL_PATH, option, picture.string()}, env);
        EXPECT_EQ(0, run.exitCode) << option << ": " << run.err;
        EXPECT_EQ(PngSize(picture), size) << option;
        // The picture is removed so the next option's check cannot read this run's file.
        fs::remove(picture);
    }
    EXPECT_FALSE(fs::exists(SettingsFile()));
    const testproc::Result flash = sim.Ctl({"flash-read", "01-cb8", "0xE000", "1"});
    EXPECT_NE(std::string::npos, flash.out.find("ffffffff")) << flash.out;
}

TEST(MixquillProcess, ScreenshotWithoutAnInterfaceSaysSoAndFails) {
    for (const char* option : {"--screenshot", "--screenshot-settings"}) {
        testproc::TempDir empty;
        const testproc::Result run = testproc::Run(
            {MIXQUILL_PATH, option, (empty.Path() / "shot.png").string()},
            {"QT_QPA_PLATFORM=offscreen", "CORALBEAM_DEVICE_DIR=" + empty.Text(), "HOME=" + empty.Text()});
        EXPECT_EQ(1, run.exitCode) << option;
        EXPECT_NE(std::string::npos, run.err.find("No Velk FireWire Interfaces Detected")) << option << run.err;
        EXPECT_FALSE(fs::exists(empty.Path() / "shot.png")) << option;
    }
}

}  // namespace

namespace {

// A UDP socket on a free loopback port; closed, its port is free again.
struct UdpPort {
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname then reads
    // back.
    UdpPort() : fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~UdpPort() { Close(); }
    void Close() {
        // Setting fd to -1 makes a second Close do nothing, such as the destructor's call after an
        // explicit one.
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fd;
    uint16_t port = 0;
};

}  // namespace

TEST_F(RunningConsole, OscGainFromTheCommandLinesPortMovesTheInterface) {
    UdpPort free;
    // The socket is closed at once, so the number is free again and the console binds that port
    // itself.
    free.Close();
    StartConsole({"--osc", std::to_string(free.port)});
    testsupport::OscClient client;
    ASSERT_TRUE(client.Ready());
    client.To(free.port);
    client.SendFloat("/input/1/bus/1/gain", -6.0f);
    int64_t gain = -1;
    // The simulator's state is read through its control tool until input 1's first monitor gain
    // holds the expected word, for up to 20 seconds.
    EXPECT_TRUE(testproc::WaitFor(
        [&] {
            gain = testjson::IntAt(sim.Ctl({"state", "01-cb8"}).out, "inputs.0.monitor.0.gain").value_or(-1);
            return gain == 8408526;
        },
        std::chrono::seconds(20)))
        << gain << Log();
    ::kill(console.Pid(), SIGTERM);
    ExpectClosedAsTheUserCloses();
}

TEST_F(RunningConsole, AnOscPortInUseIsOneLineAndTheConsoleRuns) {
    UdpPort taken;
    // The socket stays open for the whole test, so the console cannot bind that port.
    StartConsole({"--osc", "127.0.0.1:" + std::to_string(taken.port)});
    const std::string log = Log();
    std::istringstream lines(log);
    int about = 0;
    // Every log line mentioning OSC is counted; there must be exactly one, and it must name the
    // port.
    for (std::string line; std::getline(lines, line);)
        if (line.find("OSC") != std::string::npos) {
            ++about;
            EXPECT_NE(line.find(std::to_string(taken.port)), std::string::npos) << line;
        }
    EXPECT_EQ(about, 1) << log;
    EXPECT_TRUE(console.Alive());
    ::kill(console.Pid(), SIGTERM);
    ExpectClosedAsTheUserCloses();
}

TEST(MixquillProcess, ABadOscOrWebArgumentIsAUsageError) {
    for (const std::string flag : {"--osc", "--web"})
        for (const char* bad : {"0", "65536", "localhost:9000", "9000x", "1.2.3:9000", ""}) {
            const testproc::Result run = testproc::Run({MIXQUILL_PATH, flag, bad}, kNoDisplay);
            EXPECT_EQ(run.exitCode, 2) << flag << " " << bad;
            EXPECT_NE(run.err.find(flag), std::string::npos) << bad << run.err;
        }
}
