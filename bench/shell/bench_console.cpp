// What the console costs the user, against a minimal Qt Widgets window
// measured in the same run: the time from starting the process to the first
// paint of the CB12 desk on a coralsim daemon, the driver requests the
// start-up makes (by kind), and the CPU share and resident memory of ten
// seconds of meter polling. The start-up's floor is the minimal window's
// start plus as many bare Unix-socket round trips as the console made
// requests, the round trip measured in the same run too. The idle CPU is
// measured twice: with the read-back of the displayed pair running, as
// users run it, and with it turned off. The headless engine (mixquill
// --headless) on the same CB12, against a minimal QCoreApplication: its
// resident memory and its CPU while polling.
//
//   bench_console [--samples N] [--seconds S]
//
// Each sample is a fresh process (this program again, in a child mode), so
// the figures include loading the libraries and the fonts, as a user's
// start does.
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/engine/engine.h"
#include "console/headless/headless.h"
#include "console/shell/consoleform.h"
#include "console/shell/startup.h"
#include "device/link/socket_link.h"
#include "device/link/socket_protocol.h"
#include "device/wire.h"
#include "platform/desktop.h"
#include "tests/tools/sim_daemon.h"

namespace {

// Reads CLOCK_MONOTONIC, which all processes on the machine share, so a time the parent passes to
// a child in argv can be subtracted from the child's own reading.
int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// ---------------------------------------------------------------- counting link

const std::map<std::pair<uint32_t, uint32_t>, const char*> kOpNames = {
    {{wire::kCatDevice, 0}, "GetHardwareCaps"}, {{wire::kCatDevice, 1}, "GetMeters"},
    {{wire::kCatMonitor, 0}, "SetMonitorGain"}, {{wire::kCatMonitor, 1}, "GetMonitorGain"},
    {{wire::kCatMonitor, 2}, "SetMonitorMute"}, {{wire::kCatMonitor, 3}, "GetMonitorMute"},
    {{wire::kCatMonitor, 4}, "SetMonitorSolo"}, {{wire::kCatMonitor, 5}, "GetMonitorSolo"},
    {{wire::kCatMonitor, 6}, "SetMonitorPan"},  {{wire::kCatMonitor, 7}, "GetMonitorPan"},
    {{wire::kCatPipe, 0}, "SetPipeOutGain"},    {{wire::kCatPipe, 1}, "GetPipeOutGain"},
    {{wire::kCatPipe, 2}, "SetPipeOutMute"},    {{wire::kCatPipe, 3}, "GetPipeOutMute"},
    {{wire::kCatInput, 8}, "SetInputNominal"},  {{wire::kCatInput, 9}, "GetInputNominal"},
    {{wire::kCatBus, 0}, "SetBusOutGain"},      {{wire::kCatBus, 1}, "GetBusOutGain"},
    {{wire::kCatBus, 2}, "SetBusOutMute"},      {{wire::kCatBus, 3}, "GetBusOutMute"},
    {{wire::kCatBus, 8}, "SetOutputNominal"},   {{wire::kCatBus, 9}, "GetOutputNominal"},
    {{wire::kCatClock, 0}, "SetClock"},         {{wire::kCatClock, 1}, "GetClock"},
    {{wire::kCatClock, 3}, "SetClearFlags"},    {{wire::kCatClock, 4}, "GetFlags"},
    {{wire::kCatFlash, 0}, "EraseFlash"},       {{wire::kCatFlash, 1}, "ReadFlash"},
    {{wire::kCatFlash, 2}, "WriteFlash"},       {{wire::kCatFlash, 3}, "GetFlashReady"},
};

// Guards requestCounts between the handle's IoControl, which adds to it, and the snapshot taken at
// the first paint.
std::mutex countMutex;
std::map<std::string, int> requestCounts;

// Names a request by its control code and its first words: the driver-control code is checked for
// its two functions first, and anything not matched there goes on to the command check. For
// example, a command with category kCatMonitor and code 1 maps to "GetMonitorGain", and a pair
// missing from kOpNames maps to "unknown-request".
std::string KindOf(uint32_t code, const void* in, uint32_t inLength) {
    if (code == wire::kDriverControlCode && inLength >= wire::kControlBytes) {
        const uint32_t function = wire::GetWord(in, wire::kControlWordFunction);
        if (function == wire::kFunctionDriverInfo) return "GetDriverInfo";
        if (function == wire::kFunctionSetBufferSize) return "SetBufferSize";
    }
    // The 24-byte minimum is checked before the category and code words are read; shorter commands
    // and other codes count as "other-request".
    if (code != wire::kCommandCode || inLength < 24) return "other-request";
    const uint32_t category = wire::GetWord(in, wire::kWordCategory);
    const uint32_t op = wire::GetWord(in, wire::kWordCode);
    const auto name = kOpNames.find({category, op});
    return name == kOpNames.end() ? "unknown-request" : name->second;
}

// Counts each io-control by kind before forwarding it, so a call that then fails is still counted.
class CountingHandle : public driver::Handle {
public:
    explicit CountingHandle(std::unique_ptr<driver::Handle> inner) : inner(std::move(inner)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        {
            std::lock_guard lock(countMutex);
            ++requestCounts[KindOf(code, in, inLength)];
        }
        return inner->IoControl(code, in, inLength, out, outLength, bytesReturned);
    }

private:
    std::unique_ptr<driver::Handle> inner;
};

// Wraps a default-constructed SocketLink. Enumeration passes through uncounted, each opened handle
// is wrapped, and a failed Open still yields null.
class CountingLink : public driver::Link {
public:
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        auto handle = inner.Open(path);
        return handle ? std::make_unique<CountingHandle>(std::move(handle)) : nullptr;
    }

private:
    driver::SocketLink inner;
};

// ---------------------------------------------------------------- child modes

// Calls `painted` at the first paint of `widget`.
class FirstPaint : public QObject {
public:
    // The filter is installed on the widget, so this object has to stay alive for as long as the
    // widget can be painted.
    FirstPaint(QWidget& widget, std::function<void()> painted) : painted(std::move(painted)) {
        widget.installEventFilter(this);
    }
    // The callback is moved out and cleared so that only the first paint triggers it. It is queued
    // with a zero timer so it runs after the paint has returned to the loop, and false is returned
    // so the paint itself still goes ahead.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted) {
            auto call = std::move(painted);
            painted = nullptr;
            QTimer::singleShot(0, call);
        }
        return false;
    }

private:
    std::function<void()> painted;
};

// atol skips the whitespace after the 6-character "VmRSS:" prefix and stops at " kB": "VmRSS:\t
// 51234 kB" gives 51234. Returns 0 if no such line is found.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// User plus system time: 1 s 250000 us of user time and 0 s 500000 us of system time give 1.75.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Prints "paint <ns since the parent spawned us>", then after `seconds` of
// running "cpu <seconds> rss <kB>" and the request counts of the start-up.
void Report(int64_t spawned, int seconds, const std::map<std::string, int>& startup) {
    std::printf("paint %lld\n", static_cast<long long>(NowNs() - spawned));
    for (const auto& [kind, count] : startup) std::printf("request %s %d\n", kind.c_str(), count);
    std::fflush(stdout);
    // CPU is counted from the first paint, so the start-up's own work is left out of the polling
    // figure.
    const double cpuAtPaint = CpuSeconds();
    // With seconds 0, as the start-up samples use, the timer fires on the next turn of the loop,
    // so "cpu" and "rss" describe the moment of the first paint.
    QTimer::singleShot(seconds * 1000, [cpuAtPaint] {
        std::printf("cpu %.3f rss %ld\n", CpuSeconds() - cpuAtPaint, ResidentKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

// RunConsole calls whileRunning with the form, and the event loop runs inside it, so FirstPaint
// stays on that lambda's stack for the whole run. refresh is false only for
// --child-console-norefresh.
int ChildConsole(int argc, char** argv, int64_t spawned, int seconds, bool refresh) {
    ConsoleApplication app(argc, argv);
    CountingLink link;
    StartupOptions options;
    options.whileRunning = [&](TConsoleForm& console) {
        console.SetLookOnly(true);
        console.SetRefreshEnabled(refresh);
        // The counts are copied at the first paint, so the requests made by later polling do not
        // enter the start-up figures.
        FirstPaint first(console, [&] {
            std::map<std::string, int> startup;
            {
                std::lock_guard lock(countMutex);
                startup = requestCounts;
            }
            Report(spawned, seconds, startup);
        });
        QApplication::exec();
    };
    return RunConsole(link, options);
}

// An empty window given a fixed size. It reports no requests, so every count the parent prints
// comes from the console child.
int ChildMinimal(int argc, char** argv, int64_t spawned, int seconds) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(885, 518);
    FirstPaint first(window, [&] { Report(spawned, seconds, {}); });
    window.show();
    return QApplication::exec();
}

// The engine as mixquill --headless runs it, reported once it polls.
int ChildHeadless(int argc, char** argv, int64_t spawned, int seconds) {
    QCoreApplication app(argc, argv);
    CountingLink link;
    HeadlessOptions options;
    options.onStarted = [&](engine::Engine&) { Report(spawned, seconds, {}); };
    return RunHeadless(link, options);
}

// Reports on the first turn of the event loop, giving the baseline for the headless engine.
int ChildCore(int argc, char** argv, int64_t spawned, int seconds) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, [&] { Report(spawned, seconds, {}); });
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- parent

struct Sample {
    double paintMs = 0;
    double cpu = 0;
    long rssKb = 0;
    std::map<std::string, int> requests;
};

// The child receives its mode, the spawn time in nanoseconds and the seconds to run, and is given
// 60 seconds beyond that before timing out. A nonzero exit, or output with no positive paint time,
// fails the sample.
bool RunChild(const std::string& self, const char* mode, int seconds, const testproc::Env& env,
              Sample& sample) {
    std::vector<std::string> argv = {self, mode, std::to_string(NowNs()), std::to_string(seconds)};
    const testproc::Result result = testproc::Run(argv, env, std::chrono::seconds(seconds + 60));
    if (result.exitCode != 0) {
        std::fprintf(stderr, "%s child failed (%d): %s\n", mode, result.exitCode, result.err.c_str());
        return false;
    }
    char kind[64];
    long long ns = 0;
    int count = 0;
    // Each line is tried against all three formats. For "paint 120000000\ncpu 0.050 rss 51000\n",
    // paintMs becomes 120.0, cpu 0.05 and rssKb 51000, and the empty string after the last newline
    // ends the loop.
    for (const char* line = result.out.c_str(); *line; line = std::strchr(line, '\n') + 1) {
        if (std::sscanf(line, "paint %lld", &ns) == 1) sample.paintMs = double(ns) / 1e6;
        // %63s leaves room for the terminator in the 64-byte kind buffer.
        if (std::sscanf(line, "request %63s %d", kind, &count) == 2) sample.requests[kind] = count;
        std::sscanf(line, "cpu %lf rss %ld", &sample.cpu, &sample.rssKb);
        // A last line without a newline ends the loop here, before strchr could return null and
        // the step add one to it.
        if (!std::strchr(line, '\n')) break;
    }
    return sample.paintMs > 0;
}

// Takes the upper middle when the count is even: {3, 1, 2, 4} sorts to {1, 2, 3, 4}, and index 2
// gives 3. Callers pass at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One bare round trip of a request's size over a Unix socket pair, a thread
// answering with a reply's size: the median of batches, in nanoseconds; 0
// when the socket failed.
double BareRoundTripNs() {
    constexpr size_t kRequestBytes = wire::kSocketRequestHeader + wire::op::kGetMonitorGain.sent;
    constexpr size_t kReplyBytes = wire::kSocketReplyHeader + wire::op::kGetMonitorGain.out;
    // Each of the 9 batches times 2000 trips and keeps their mean; the median of those means is
    // returned.
    constexpr int kBatches = 9, kTrips = 2000;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    std::thread echo([fd = fds[1]] {
        uint8_t request[kRequestBytes] = {}, reply[kReplyBytes] = {};
        while (driver::sockproto::ReadFull(fd, request, sizeof request) &&
               driver::sockproto::WriteFull(fd, reply, sizeof reply)) {
        }
    });
    uint8_t request[kRequestBytes] = {}, reply[kReplyBytes] = {};
    std::vector<double> batches;
    for (int batch = 0; batch < kBatches; ++batch) {
        const int64_t start = NowNs();
        int trip = 0;
        while (trip < kTrips && driver::sockproto::WriteFull(fds[0], request, sizeof request) &&
               driver::sockproto::ReadFull(fds[0], reply, sizeof reply))
            ++trip;
        // A failed trip ends the batches early, and the count check at the end then returns 0.
        if (trip < kTrips) break;
        batches.push_back(double(NowNs() - start) / kTrips);
    }
    // Shutting down the client end makes the echo thread's ReadFull fail, so its loop ends;
    // without this the join would wait forever.
    shutdown(fds[0], SHUT_RDWR);
    echo.join();
    close(fds[0]);
    close(fds[1]);
    return batches.size() == size_t(kBatches) ? Median(batches) : 0;
}

// The daemon serves a CB8 and a CB12. The environment points the children at its folder, runs Qt
// offscreen, and gives them a home and config folder inside the daemon's scratch area.
int Parent(const std::string& self, int samples, int seconds) {
    e2e::SimDaemon daemon;
    std::string error;
    if (!daemon.Start({"cb8", "cb12"}, error)) {
        std::fprintf(stderr, "coralsim did not start: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path home = daemon.Scratch() / "home";
    const std::string dir = daemon.Directory();
    const testproc::Env env = {"CORALBEAM_DEVICE_DIR=" + dir, "QT_QPA_PLATFORM=offscreen",
                               "HOME=" + home.string(),
                               "XDG_CONFIG_HOME=" + (home / "config").string()};
    std::vector<double> console, minimal, consoleRss, minimalRss;
    Sample consoleLoad, minimalLoad, noRefreshLoad;
    for (int i = 0; i < samples; ++i) {
        Sample c, m;
        // Interleaved, so a busy moment of the machine hits both alike.
        if (!RunChild(self, "--child-console", 0, env, c) || !RunChild(self, "--child-minimal", 0, env, m))
            return 1;
        console.push_back(c.paintMs);
        minimal.push_back(m.paintMs);
        consoleRss.push_back(double(c.rssKb));
        minimalRss.push_back(double(m.rssKb));
        // Only the first console sample's request counts are kept; they are printed as the
        // start-up's requests.
        if (i == 0) consoleLoad.requests = c.requests;
    }
    Sample headlessLoad, coreLoad;
    // The load runs are made once each, with the requested number of seconds after the first
    // paint.
    if (!RunChild(self, "--child-console", seconds, env, consoleLoad) ||
        !RunChild(self, "--child-console-norefresh", seconds, env, noRefreshLoad) ||
        !RunChild(self, "--child-minimal", seconds, env, minimalLoad) ||
        !RunChild(self, "--child-headless", seconds, env, headlessLoad) ||
        !RunChild(self, "--child-core", seconds, env, coreLoad))
        return 1;
    const double roundTripNs = BareRoundTripNs();
    if (roundTripNs <= 0) {
        std::fprintf(stderr, "the bare socket round trip failed\n");
        return 1;
    }

    const double consoleMs = Median(console), minimalMs = Median(minimal);
    std::printf("start to first paint, median of %d: CB12 console %.1f ms, minimal window %.1f ms, "
                "ratio %.2f\n",
                samples, consoleMs, minimalMs, consoleMs / minimalMs);
    int total = 0;
    std::printf("driver requests before the first paint:\n");
    for (const auto& [kind, count] : consoleLoad.requests) {
        std::printf("  %-18s %5d\n", kind.c_str(), count);
        total += count;
    }
    std::printf("  %-18s %5d\n", "total", total);
    // For example, a 200 ms minimal window, 1000 requests and a 15000 ns round trip give 200 + 15
    // = 215 ms.
    const double floorMs = minimalMs + total * roundTripNs / 1e6;
    std::printf("start-up against its floor: console %.1f ms, minimal window %.1f ms + %d requests "
                "x %.1f us bare socket round trip = %.1f ms, ratio %.2f\n",
                consoleMs, minimalMs, total, roundTripNs / 1e3, floorMs, consoleMs / floorMs);
    // CPU seconds over wall seconds as a share of one core: 0.3 s over 10 s prints 3.00%.
    std::printf("%d s after the first paint: console CPU %.2f%% of one core (read-back of the "
                "displayed pair off: %.2f%%), minimal window %.2f%%\n",
                seconds, 100.0 * consoleLoad.cpu / seconds, 100.0 * noRefreshLoad.cpu / seconds,
                100.0 * minimalLoad.cpu / seconds);
    std::printf("resident memory: console %ld kB, minimal window %ld kB, ratio %.2f\n",
                consoleLoad.rssKb, minimalLoad.rssKb, double(consoleLoad.rssKb) / double(minimalLoad.rssKb));
    std::printf("resident memory at the first paint, median of %d: console %.0f kB, minimal window "
                "%.0f kB, ratio %.2f\n",
                samples, Median(consoleRss), Median(minimalRss), Median(consoleRss) / Median(minimalRss));
    std::printf("headless engine on the CB12, %d s of polling: CPU %.2f%% of one core, minimal "
                "QCoreApplication %.2f%%; resident memory %ld kB, minimal QCoreApplication %ld kB, "
                "ratio %.2f\n",
                seconds, 100.0 * headlessLoad.cpu / seconds, 100.0 * coreLoad.cpu / seconds,
                headlessLoad.rssKb, coreLoad.rssKb, double(headlessLoad.rssKb) / double(coreLoad.rssKb));
    return 0;
}

}  // namespace

// A child mode is chosen by argv[1] and needs the spawn time and seconds after it; any other
// invocation runs as the parent.
int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child-console") == 0)
        return ChildConsole(argc, argv, std::atoll(argv[2]), std::atoi(argv[3]), true);
    if (argc >= 4 && std::strcmp(argv[1], "--child-console-norefresh") == 0)
        return ChildConsole(argc, argv, std::atoll(argv[2]), std::atoi(argv[3]), false);
    if (argc >= 4 && std::strcmp(argv[1], "--child-minimal") == 0)
        return ChildMinimal(argc, argv, std::atoll(argv[2]), std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "--child-headless") == 0)
        return ChildHeadless(argc, argv, std::atoll(argv[2]), std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "--child-core") == 0)
        return ChildCore(argc, argv, std::atoll(argv[2]), std::atoi(argv[3]));
    int samples = 9, seconds = 10;
    // Options are read as flag-value pairs, and each value is raised to at least 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    // readlink does not add a terminator; the zeroed buffer and the size minus one leave one in
    // place.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    return Parent(self, samples, seconds);
}
