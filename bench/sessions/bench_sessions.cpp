// What a session costs the console over the socket link: a CB12 capture
// (576 monitor requests and 73 others) and the store at close (capture,
// erase, 32 block writes, a wait after each), against the floor of as many
// bare Unix-socket round trips of a request's size, measured in the same
// run. The requests are counted as they go, not assumed.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <thread>

#include "bench/support/ratio_reporter.h"
#include "console/sessions/capture.h"
#include "console/sessions/flashsession.h"
#include "console/model/modeltable.h"
#include "device/link/socket_link.h"
#include "device/link/socket_protocol.h"
#include "device/velk1394.h"
#include "tests/tools/sim_daemon.h"
#include "tools/coralctl/session_host.h"

namespace {

constexpr size_t kRequestBytes = wire::kSocketRequestHeader + wire::op::kGetMonitorGain.sent;
constexpr size_t kReplyBytes = wire::kSocketReplyHeader + wire::op::kGetMonitorGain.out;

// One coralsim daemon serving one CB12 for the whole run, in a private folder.
struct Daemon {
    Daemon() {
        std::string error;
        ready = sim.Start({"cb12"}, error);
        if (!ready) std::fprintf(stderr, "coralsim did not start: %s\n", error.c_str());
    }
    bool Ready() const { return ready; }
    std::string Directory() const { return sim.Directory(); }
    e2e::SimDaemon sim;
    bool ready = false;
};

Daemon& Sim() {
    static Daemon daemon;
    return daemon;
}

// Counts the io-controls that reach the link.
class CountingLink : public driver::Link {
public:
    explicit CountingLink(driver::Link& inner) : inner(inner) {}
    long calls = 0;
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        auto handle = inner.Open(path);
        return handle ? std::make_unique<Counted>(*this, std::move(handle)) : nullptr;
    }

private:
    struct Counted : driver::Handle {
        Counted(CountingLink& link, std::unique_ptr<driver::Handle> handle)
            : link(link), handle(std::move(handle)) {}
        bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                       uint32_t& bytesReturned) override {
            ++link.calls;
            return handle->IoControl(code, in, inLength, out, outLength, bytesReturned);
        }
        CountingLink& link;
        std::unique_ptr<driver::Handle> handle;
    };
    driver::Link& inner;
};

// The floor: a thread answering every request-sized message with a
// reply-sized one over a Unix socket pair.
void BM_BareRoundTrip(benchmark::State& state) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return state.SkipWithError("no socket pair");
    std::thread echo([fd = fds[1]] {
        std::array<uint8_t, kRequestBytes> request{};
        std::array<uint8_t, kReplyBytes> reply{};
        while (driver::sockproto::ReadFull(fd, request.data(), request.size()) &&
               driver::sockproto::WriteFull(fd, reply.data(), reply.size())) {
        }
    });
    std::array<uint8_t, kRequestBytes> request{};
    std::array<uint8_t, kReplyBytes> reply{};
    for (auto _ : state) {
        if (!driver::sockproto::WriteFull(fds[0], request.data(), request.size()) ||
            !driver::sockproto::ReadFull(fds[0], reply.data(), reply.size())) {
            state.SkipWithError("echo round trip failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.counters["requests"] = 1;
    close(fds[0]);
    echo.join();
    close(fds[1]);
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime();

// The console's side of one run: the device opened over the socket link,
// its model record, names and gangs as a console would hold them.
template <typename Body>
void OverTheLink(benchmark::State& state, Body body) {
    if (!Sim().Ready()) return state.SkipWithError("no coralsim daemon");
    driver::SocketLink socket(Sim().Directory());
    CountingLink link(socket);
    CVelk1394List list(link);
    CVelk1394* device = list.GetDevice(0);
    if (!device) return state.SkipWithError("no interface in the device list");
    device->Open();
    const ModelInfo* model = FindModel(device->ModelName());
    if (!model) return state.SkipWithError("not a known model");
    coralctl::SessionNames host(model->busCount, 0);
    session::Record record;
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before = link.calls;
        state.ResumeTiming();
        body(*device, *model, host, record);
    }
    state.counters["requests"] = double(link.calls - before);
}

void BM_CaptureCB12(benchmark::State& state) {
    OverTheLink(state, [](CVelk1394& d, const ModelInfo& m, ISessionHost& h, session::Record& r) {
        benchmark::DoNotOptimize(session::CaptureSession(d, m, h, r));
    });
}
BENCHMARK(BM_CaptureCB12)->UseRealTime();

void BM_SaveToFlashCB12(benchmark::State& state) {
    OverTheLink(state, [](CVelk1394& d, const ModelInfo& m, ISessionHost& h, session::Record& r) {
        if (!session::SaveSessionToFlash(d, m, h, r)) std::fprintf(stderr, "store failed\n");
    });
}
BENCHMARK(BM_SaveToFlashCB12)->UseRealTime();

// After the table: each measurement's median real time against its request
// count times the median bare round trip.
void PrintRatios(const benchsupport::RatioReporter& reporter) {
    const double floor = reporter.Median("BM_BareRoundTrip");
    if (floor <= 0) return;
    std::printf("\nMedian real time against requests x one bare round trip (%.0f ns):\n", floor);
    for (const std::string& name : reporter.Names())
        std::printf("  %-22s %10.0f ns  %5.0f requests  %6.2fx\n", name.c_str(), reporter.Median(name),
                    reporter.Requests(name), reporter.Median(name) / (reporter.Requests(name) * floor));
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
