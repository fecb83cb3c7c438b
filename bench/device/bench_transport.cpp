// What one request costs through the socket link, measured against the
// floor of a bare Unix-socket round trip of the same sizes in the same run:
// 12 header + 40 request bytes out, 8 header + 40 reply bytes back, to an
// echo thread that does nothing else. The request paths talk to a real
// coralsim daemon started here.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "bench/support/ratio_reporter.h"
#include "device/link/socket_link.h"
#include "device/link/socket_protocol.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "tests/tools/process.h"

namespace {

constexpr size_t kRequestBytes = wire::kSocketRequestHeader + wire::op::kGetMonitorGain.sent;
constexpr size_t kReplyBytes = wire::kSocketReplyHeader + wire::op::kGetMonitorGain.out;

// One coralsim daemon with one CB8 for the whole run, in a private
// directory; or, with CORALBEAM_BENCH_DEVICE_DIR set, a daemon already
// serving that directory (for profiling the daemon under a tool).
class SimDaemon {
public:
    SimDaemon() {
        if (const char* external = std::getenv("CORALBEAM_BENCH_DEVICE_DIR"); external && *external) {
            dir = external;
            ready = !driver::sockproto::ListEndpoints(dir.string()).empty();
            return;
        }
        dir = temp.Path() / "run";
        std::string error;
        const bool started = daemon.Start({CORALSIM_PATH, "--dir", dir.string(), "--state",
                                           (temp.Path() / "state").string(), "--model", "cb8",
                                           "--foreground"},
                                          {}, temp.Path() / "coralsim.log", error);
        // The socket file appears at bind, before the daemon listens: wait
        // until it takes a connection.
        ready = started && testproc::WaitFor([&] { return Connectable() || !daemon.Alive(); },
                                             std::chrono::seconds(10)) &&
                daemon.Alive();
        if (!ready) std::fprintf(stderr, "coralsim did not start: %s\n", error.c_str());
    }
    bool Ready() const { return ready; }
    bool Connectable() const {
        const auto endpoints = driver::sockproto::ListEndpoints(dir.string());
        const int fd = endpoints.empty() ? -1 : driver::sockproto::ConnectEndpoint(endpoints[0]);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }
    std::string Directory() const { return dir.string(); }
    std::string Endpoint() const { return driver::sockproto::ListEndpoints(dir.string()).at(0); }

private:
    testproc::TempDir temp;
    testproc::Daemon daemon;
    std::filesystem::path dir;
    bool ready = false;
};

SimDaemon& Sim() {
    static SimDaemon sim;
    return sim;
}

// The floor: a listening Unix socket and a thread that answers every
// 52-byte request with 48 bytes, each message one transfer. Two more
// variants say where a slower transport loses its time: `Split` sends and
// receives header and body as two transfers on both sides, `Process`
// answers from a forked process instead of a thread, as a daemon does.
enum class Echo { Thread, Split, Process };

class EchoServer {
public:
    EchoServer(const std::string& path, Echo mode) : split(mode == Echo::Split) {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        unlink(path.c_str());
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 1) != 0)
            return;
        if (mode == Echo::Process) {
            child = fork();
            if (child == 0) {
                Serve();
                _exit(0);
            }
        } else {
            thread = std::thread([this] { Serve(); });
        }
        client = driver::sockproto::ConnectEndpoint(path);
    }
    ~EchoServer() {
        close(client);  // the echo side sees end of file and ends
        if (thread.joinable()) thread.join();
        if (child > 0) waitpid(child, nullptr, 0);
        close(listener);
    }
    int Client() const { return client; }

    // One message of `size` bytes whose header is `head` bytes long.
    bool Transfer(int fd, uint8_t* data, size_t head, size_t size, bool send) const {
        auto move = [send, fd](uint8_t* p, size_t n) {
            return send ? driver::sockproto::WriteFull(fd, p, n) : driver::sockproto::ReadFull(fd, p, n);
        };
        return split ? move(data, head) && move(data + head, size - head) : move(data, size);
    }

private:
    void Serve() {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::array<uint8_t, kRequestBytes> request{};
        std::array<uint8_t, kReplyBytes> reply{};
        while (fd >= 0 && Transfer(fd, request.data(), wire::kSocketRequestHeader, request.size(), false) &&
               Transfer(fd, reply.data(), wire::kSocketReplyHeader, reply.size(), true)) {
        }
        if (fd >= 0) close(fd);
    }

    bool split;
    int listener = -1;
    int client = -1;
    pid_t child = -1;
    std::thread thread;
};

void BareRoundTrip(benchmark::State& state, Echo mode) {
    testproc::TempDir temp;
    EchoServer echo((temp.Path() / "echo.sock").string(), mode);
    if (echo.Client() < 0) return state.SkipWithError("cannot connect to the echo server");
    std::array<uint8_t, kRequestBytes> request{};
    std::array<uint8_t, kReplyBytes> reply{};
    for (auto _ : state) {
        if (!echo.Transfer(echo.Client(), request.data(), wire::kSocketRequestHeader, request.size(), true) ||
            !echo.Transfer(echo.Client(), reply.data(), wire::kSocketReplyHeader, reply.size(), false)) {
            state.SkipWithError("echo round trip failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}

void BM_BareSocketRoundTrip(benchmark::State& state) { BareRoundTrip(state, Echo::Thread); }
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime();

void BM_BareSocketSplitRoundTrip(benchmark::State& state) { BareRoundTrip(state, Echo::Split); }
BENCHMARK(BM_BareSocketSplitRoundTrip)->UseRealTime();

void BM_BareSocketProcessRoundTrip(benchmark::State& state) { BareRoundTrip(state, Echo::Process); }
BENCHMARK(BM_BareSocketProcessRoundTrip)->UseRealTime();

// The link alone: one io-control carrying a GetMonitorGain block.
void BM_HandleIoControl(benchmark::State& state) {
    if (!Sim().Ready()) return state.SkipWithError("no coralsim daemon");
    driver::SocketLink link(Sim().Directory());
    const std::unique_ptr<driver::Handle> handle = link.Open(Sim().Endpoint());
    if (!handle) return state.SkipWithError("cannot open the simulated interface");
    std::array<uint8_t, wire::kBlockBytes> block{};
    const wire::Op& op = wire::op::kGetMonitorGain;
    wire::PutWord(block.data(), wire::kWordSize, op.sizeWord);
    wire::PutWord(block.data(), wire::kWordCategory, op.category);
    wire::PutWord(block.data(), wire::kWordCode, op.code);
    for (auto _ : state) {
        uint32_t returned = 0;
        if (!handle->IoControl(wire::kCommandCode, block.data(), op.sent, block.data(), op.out,
                               returned)) {
            state.SkipWithError("io-control failed");
            break;
        }
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_HandleIoControl)->UseRealTime();

// What the console pays per control: the device object's whole request path.
void BM_DeviceGetMonitorGain(benchmark::State& state) {
    if (!Sim().Ready()) return state.SkipWithError("no coralsim daemon");
    driver::SocketLink link(Sim().Directory());
    CVelk1394List list(link);
    CVelk1394* device = list.GetDevice(0);
    if (!device) return state.SkipWithError("no interface in the device list");
    device->Open();
    for (auto _ : state) {
        int32_t gain = 0;
        if (!device->GetMonitorGain(0, 0, gain)) {
            state.SkipWithError("GetMonitorGain failed");
            break;
        }
        benchmark::DoNotOptimize(gain);
    }
}
BENCHMARK(BM_DeviceGetMonitorGain)->UseRealTime();

// After the table: each request's median time against the floor.
void PrintRatios(const benchsupport::RatioReporter& reporter) {
    const double floor = reporter.Median("BM_BareSocketRoundTrip");
    if (floor <= 0) return;
    std::printf("\nMedian real time per request, and its ratio to the bare Unix-socket\n"
                "round trip of the same sizes (the aim is 1.2 or less):\n");
    for (const std::string& name : reporter.Names())
        std::printf("  %-30s %9.0f ns  %5.2fx\n", name.c_str(), reporter.Median(name),
                    reporter.Median(name) / floor);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
