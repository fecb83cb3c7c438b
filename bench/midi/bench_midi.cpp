// What the MIDI surface adds, against a floor measured in the same run: the
// engine of mixquill --headless on a coralsim CB8 daemon of its own, its
// Mackie Control surface on RtMidi's JACK ports, on a `jackd -d dummy` (48
// kHz, 64-frame periods) of its own, and a surface played by this process
// through RtMidi.
//
//   pitch bend -> write   from the surface's pitch bend to the moment the
//                         engine's set request leaves for the interface
//   desk -> fader         from a change made on the desk (the model written
//                         as a drag writes it) to the surface's receipt of
//                         the fader's pitch bend
//   port back -> resync   from a surface's ports coming back to its receipt
//                         of the whole surface (the master fader, sent last
//                         of the faders)
//   floor                 one bare MIDI round trip through JACK: a message to
//                         a client that sends it straight back
//
//   bench_midi [--samples N]
//
// p50 and p95 of N samples each (default 300; 30 for the port coming back).
#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/engine/engine.h"
#include "console/midi/mackiesurface.h"
#include "console/midi/midivalues.h"
#include "console/midi/rtmiditransport.h"
#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "tests/midi/jack_server.h"
#include "tests/tools/sim_daemon.h"

namespace {

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Figures {
    double p50 = 0, p95 = 0;
    size_t n = 0;
};

Figures Percentiles(std::vector<int64_t> ns) {
    Figures f;
    f.n = ns.size();
    if (ns.empty()) return f;
    std::sort(ns.begin(), ns.end());
    f.p50 = double(ns[ns.size() / 2]) / 1000.0;
    f.p95 = double(ns[std::min(ns.size() - 1, ns.size() * 95 / 100)]) / 1000.0;
    return f;
}

// ---------------------------------------------------------------- the timed link

std::atomic<int64_t> lastGainWrite{0};

class TimedHandle : public driver::Handle {
public:
    explicit TimedHandle(std::unique_ptr<driver::Handle> inner) : inner(std::move(inner)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        if (code == wire::kCommandCode && inLength >= 24 &&
            wire::GetWord(in, wire::kWordCategory) == wire::kCatMonitor && wire::GetWord(in, wire::kWordCode) == 0)
            lastGainWrite = NowNs();
        return inner->IoControl(code, in, inLength, out, outLength, bytesReturned);
    }

private:
    std::unique_ptr<driver::Handle> inner;
};

class TimedLink : public driver::Link {
public:
    explicit TimedLink(std::string directory) : inner(std::move(directory)) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        auto handle = inner.Open(path);
        return handle ? std::make_unique<TimedHandle>(std::move(handle)) : nullptr;
    }

private:
    driver::SocketLink inner;
};

// ---------------------------------------------------------------- the floor

// A client whose virtual ports send back, from RtMidi's input thread, every
// message they receive.
struct Echo {
    RtMidiIn in{RtMidi::UNIX_JACK, "echo"};
    RtMidiOut out{RtMidi::UNIX_JACK, "echo"};
    Echo() {
        out.openVirtualPort("Echo");
        in.setCallback(
            [](double, std::vector<unsigned char>* m, void* self) {
                static_cast<Echo*>(self)->out.sendMessage(m);
            },
            this);
        in.openVirtualPort("Echo");
    }
    ~Echo() { in.cancelCallback(); }
};

std::vector<int64_t> MidiRoundTrips(int samples) {
    Echo echo;
    testsupport::MidiPeer peer(":Echo");
    std::vector<int64_t> ns;
    if (!peer.connected) return ns;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < samples; ++i) {
        peer.Clear();
        const int value = (i * 97) % 16384;
        const int64_t t0 = NowNs();
        peer.Send(midi::PitchBend(0, value));
        std::chrono::steady_clock::time_point at;
        if (!peer.WaitForMessage([&](const std::vector<uint8_t>& b) { return b == midi::PitchBend(0, value); }, 2000, &at))
            continue;
        ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count() - t0);
    }
    return ns;
}

void Print(const char* what, const Figures& f, const Figures& floor) {
    std::printf("%-22s p50 %8.1f us  p95 %8.1f us   (%.1fx / %.1fx the floor's)  n=%zu\n", what, f.p50, f.p95,
                floor.p50 > 0 ? f.p50 / floor.p50 : 0, floor.p95 > 0 ? f.p95 / floor.p95 : 0, f.n);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--samples")) samples = std::max(10, std::atoi(argv[i + 1]));
    QCoreApplication app(argc, argv);
    if (!testsupport::JackServer::Installed()) {
        std::fprintf(stderr, "bench_midi: jackd is not installed (Debian's jackd2)\n");
        return 1;
    }
    testsupport::JackServer jack;
    std::string error;
    if (!jack.Start(error)) {
        std::fprintf(stderr, "bench_midi: %s\n", error.c_str());
        return 1;
    }
    e2e::SimDaemon daemon;
    if (!daemon.Start({"cb8"}, error)) {
        std::fprintf(stderr, "bench_midi: %s\n", error.c_str());
        return 1;
    }
    TimedLink link(daemon.Directory());
    auto list = std::make_unique<CVelk1394List>(link);
    CVelk1394* device = list->GetDevice(0);
    engine::Engine engine;
    if (!device || !engine.Open(device, std::move(list))) {
        std::fprintf(stderr, "bench_midi: no CB8\n");
        return 1;
    }
    engine.StartSession();
    engine.Mixer().SelectBus(0);
    engine.Start();

    // ---- the floor
    const Figures floor = Percentiles(MidiRoundTrips(samples));

    // ---- the surface on the virtual ports
    auto transport = midi::RtMidiTransport::Open(midi::Api::Jack, "", error);
    if (!transport) {
        std::fprintf(stderr, "bench_midi: %s\n", error.c_str());
        return 1;
    }
    std::vector<int64_t> bendToWrite, deskToFader, portBack;
    {
        midi::MackieSurface surface(engine, *transport);
        testsupport::MidiPeer peer(midi::RtMidiTransport::kPortName);
        if (!peer.connected) {
            std::fprintf(stderr, "bench_midi: the surface's ports are not there\n");
            return 1;
        }
        testsupport::WaitFor([] { return false; }, 100);
        for (int i = 0; i < samples; ++i) {
            const int bend = 4000 + (i * 37) % 12000;
            const int64_t before = lastGainWrite;
            const int64_t t0 = NowNs();
            peer.Send(midi::PitchBend(0, bend));
            if (testsupport::WaitFor([&] { return lastGainWrite != before; }, 2000))
                bendToWrite.push_back(lastGainWrite - t0);
        }
        for (int i = 0; i < samples; ++i) {
            const int32_t linear = midi::LinearOfBend(2000 + (i * 53) % 14000);
            const std::vector<uint8_t> want = midi::PitchBend(1, midi::BendOfLinear(linear));
            peer.Clear();
            const int64_t t0 = NowNs();
            engine.History().BeginGesture();
            engine.Mixer().Write({mixer::Param::MonitorGain, 1, 0}, linear);
            engine.History().EndGesture();
            std::chrono::steady_clock::time_point at;
            if (engine.Mixer().Value({mixer::Param::MonitorGain, 1, 0}) == linear &&
                peer.WaitForMessage([&](const std::vector<uint8_t>& b) { return b == want; }, 2000, &at))
                deskToFader.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count() - t0);
        }
    }
    transport.reset();

    // ---- a surface's port that goes and comes back
    auto hardware = midi::RtMidiTransport::Open(midi::Api::Jack, "Bench Pad", error);
    if (hardware) {
        midi::MackieSurface surface(engine, *hardware);
        const int rounds = std::max(10, samples / 10);
        for (int i = 0; i < rounds; ++i) {
            // The ports are back once the pad's client has made them.
            auto pad = std::make_unique<testsupport::MidiPeer>("", "Bench Pad");
            const int64_t t0 = NowNs();
            std::chrono::steady_clock::time_point at;
            if (pad->WaitForMessage([](const std::vector<uint8_t>& b) { return b.size() == 3 && b[0] == 0xE8; }, 3000, &at))
                portBack.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count() - t0);
            pad.reset();
            testsupport::WaitFor([&] { return !hardware->Connected(); }, 2000);
        }
    }

    std::printf("bench_midi: CB8 on coralsim, JACK dummy backend at 48 kHz, 64-frame periods (%.2f ms)\n",
                64 / 48.0);
    Print("floor: MIDI round trip", floor, floor);
    Print("pitch bend -> write", Percentiles(bendToWrite), floor);
    Print("desk -> fader", Percentiles(deskToFader), floor);
    const Figures back = Percentiles(portBack);
    std::printf("%-22s p50 %8.1f us  p95 %8.1f us   (against the 250 ms allowed)  n=%zu\n", "port back -> resync",
                back.p50, back.p95, back.n);
    std::printf("(the port is looked for every %d ms and used %d ms after it is taken)\n",
                midi::RtMidiTransport::kRescanMs, midi::RtMidiTransport::kSettleMs);
    engine.Close(false);
    return 0;
}
