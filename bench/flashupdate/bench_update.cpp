// What a firmware update costs on the simulated interface with no flash
// delay: a 256 KiB image programmed with force (read and compare, erase and
// blank-check, write and read back), against the requests it needs times
// one bare round trip measured in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/flasher.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/tools/sim_daemon.h"

namespace {

// Counts every io-control on its way to the simulated interface.
class CountingLink : public driver::Link {
public:
    explicit CountingLink(driver::Link& inner) : inner(inner) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        struct Counted : driver::Handle {
            Counted(std::unique_ptr<driver::Handle> h, std::atomic<long>& n)
                : h(std::move(h)), n(n) {}
            bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                           uint32_t outLength, uint32_t& bytesReturned) override {
                ++n;
                return h->IoControl(code, in, inLength, out, outLength, bytesReturned);
            }
            std::unique_ptr<driver::Handle> h;
            std::atomic<long>& n;
        };
        auto h = inner.Open(path);
        return h ? std::make_unique<Counted>(std::move(h), calls) : nullptr;
    }
    std::atomic<long> calls{0};

private:
    driver::Link& inner;
};

// The window as the benchmark sees it: nothing to draw.
class NullSink : public flintmend::UpdateSink {
public:
    void ShowStatus(const std::string&, flintmend::Label) override {}
    void ShowProgress(flintmend::Bar, int) override {}
    void SetMax(flintmend::Bar, float) override {}
    void ShowRefusal(const std::string&) override {}
    void RequestClose() override {}
};

struct Rig {
    coralsim::Interface sim{coralsim::Model::CB8, "cb8"};
    driver::InProcessLink inproc{{&sim}};
    CountingLink link{inproc};
    CVelk1394List list{link};
    CVelk1394& device = *list.GetDevice(0);
    Rig() { device.Open(); }
};

// Seconds per bare round trip: the ready query, one request with no retry
// and no data.
double BareRoundTrip(CVelk1394& device) {
    constexpr int kCalls = 5000;
    int ready = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) device.GetFlashReady(ready);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kCalls;
}

// Programs the first firmware region with force on every iteration and
// reports the requests it took and the ratio to the bare round trips.
void MeasureUpdate(benchmark::State& state, CVelk1394& device, const std::atomic<long>& calls) {
    std::vector<uint32_t> image(wire::kFirmwareRegionWords);
    for (uint32_t i = 0; i < image.size(); ++i) image[i] = i * 2654435761u;
    NullSink sink;
    long requests = 0;
    double updateSeconds = 0;
    for (auto _ : state) {
        const long before = calls;
        auto start = std::chrono::steady_clock::now();
        auto result = flintmend::ProgramImage(device, wire::kFirmwareRegionAddress,
                                              uint32_t(image.size()), image.data(), true, sink);
        updateSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != flintmend::ProgramResult::Written) state.SkipWithError("update failed");
        requests = calls - before;
    }
    const double bare = BareRoundTrip(device);
    const double perUpdate = updateSeconds / double(state.iterations());
    state.counters["requests"] = double(requests);
    state.counters["bare_round_trip_us"] = bare * 1e6;
    state.counters["floor_ms"] = double(requests) * bare * 1e3;
    state.counters["update_ms"] = perUpdate * 1e3;
    state.counters["ratio"] = perUpdate / (double(requests) * bare);
}

void BM_Update256KiB(benchmark::State& state) {
    Rig rig;
    MeasureUpdate(state, rig.device, rig.link.calls);
}
BENCHMARK(BM_Update256KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same over the socket link to a coralsim daemon of the benchmark's own,
// started in a private folder with its own flash (never the user's
// simulator, whose firmware this would overwrite). Skipped when it cannot
// start.
void BM_Update256KiBSocket(benchmark::State& state) {
    e2e::SimDaemon sim;
    std::string error;
    if (!sim.Start({"cb8"}, error)) {
        state.SkipWithError(("coralsim did not start: " + error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    driver::SocketLink socket(sim.Directory());
    CountingLink link(socket);
    CVelk1394List list(link);
    if (list.Count() != 1) {
        state.SkipWithError("the benchmark's coralsim serves no single interface");
        for (auto _ : state) {
        }
        return;
    }
    CVelk1394& device = *list.GetDevice(0);
    device.Open();
    MeasureUpdate(state, device, link.calls);
}
BENCHMARK(BM_Update256KiBSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BareRoundTrip(benchmark::State& state) {
    Rig rig;
    int ready = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rig.device.GetFlashReady(ready));
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
