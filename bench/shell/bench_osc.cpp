// What the OSC remote control adds, against floors measured in the same
// run: the CB12 console window on a coralsim daemon of its own, its remote
// control on a loopback port, a liblo client.
//
//   osc gain -> write   from a client's /input/1/bus/1/gain to the moment
//                       the console's set request leaves for the interface;
//                       floor: one bare UDP round trip on the loopback
//                       address (a datagram to an echoing thread and back)
//   desk -> subscriber  from a desk fader's change (as a drag makes it) to
//                       a subscribed client's receipt of the new gain;
//                       floor: one bare round trip to the interface's
//                       socket (the set request the change makes first)
//   /sync bundle        the bytes a bundle of 64 /sync (1,040 bytes) from
//                       a client not subscribed brings back, against its
//                       own bytes
//   flood -> answer     from a subscribed client's /desk/connected to its
//                       answer while another socket floods the port with
//                       64 KB bundles of 2,000 pans each; floor: the same
//                       question without the flood
//
//   QT_QPA_PLATFORM=offscreen bench_osc [--samples N]
//
// Medians of N samples each (default 300).
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/shell/osc_traffic.h"
#include "console/controls/bmpfader.h"
#include "console/shell/consoleform.h"
#include "console/engine/remotecontrol.h"
#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "platform/messagebox.h"
#include "tests/tools/sim_daemon.h"

namespace {

using namespace oscbench;

// ---------------------------------------------------------------- the timed link

// When the last monitor-gain set request left for the interface.
std::atomic<int64_t> lastGainWrite{0};

class TimedHandle : public driver::Handle {
public:
    explicit TimedHandle(std::unique_ptr<driver::Handle> inner) : inner(std::move(inner)) {}
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        if (code == wire::kCommandCode && inLength >= 24 &&
            wire::GetWord(in, wire::kWordCategory) == wire::kCatMonitor &&
            wire::GetWord(in, wire::kWordCode) == 0)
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

// ---------------------------------------------------------------- the floors

// A datagram of an OSC gain's size to a thread that sends it back.
std::vector<int64_t> UdpRoundTrips(int samples) {
    uint16_t echoPort = 0, clientPort = 0;
    const int echo = LoopbackSocket(echoPort);
    const int client = LoopbackSocket(clientPort);
    std::atomic<bool> stop{false};
    std::thread echoing([&] {
        char buffer[512];
        while (!stop) {
            if (!Wait(echo, 50)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(echo, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) sendto(echo, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(echoPort);
    char packet[28] = "/input/1/bus/1/gain";
    std::vector<int64_t> ns;
    for (int i = 0; i < samples; ++i) {
        const int64_t start = NowNs();
        sendto(client, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        char reply[512];
        if (Wait(client, 1000) && recv(client, reply, sizeof reply, 0) > 0) ns.push_back(NowNs() - start);
    }
    stop = true;
    echoing.join();
    close(echo);
    close(client);
    return ns;
}

// One set request to the interface, the desk change's first step.
std::vector<int64_t> InterfaceRoundTrips(CVelk1394& device, int samples) {
    std::vector<int64_t> ns;
    for (int i = 0; i < samples; ++i) {
        const int64_t start = NowNs();
        device.SetPipeOutMute(11, i % 2);
        ns.push_back(NowNs() - start);
    }
    return ns;
}

// ---------------------------------------------------------------- the console's

std::vector<int64_t> OscToWrite(TConsoleForm& form, uint16_t port, int samples) {
    lo_address console = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    std::vector<int64_t> ns;
    for (int i = 0; i < samples; ++i) {
        const int64_t before = lastGainWrite;
        const int64_t start = NowNs();
        lo_send(console, "/input/1/bus/1/gain", "f", i % 2 ? -6.0f : -12.0f);
        while (lastGainWrite == before && NowNs() - start < 1000000000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (lastGainWrite != before) ns.push_back(lastGainWrite - start);
    }
    lo_address_free(console);
    (void)form;
    return ns;
}

std::vector<int64_t> DeskToSubscriber(TConsoleForm& form, uint16_t port, int samples) {
    lo_server client = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    lo_address console = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    const int fd = lo_server_get_socket_fd(client);
    std::vector<int64_t> ns;
    CBmpFader& fader = *form.InputStrip(4).StripFader();
    int64_t subscribed = 0;
    for (int i = 0; i < samples; ++i) {
        if (NowNs() - subscribed > 5000000000) {
            lo_send_from(console, client, LO_TT_IMMEDIATE, "/subscribe", "");
            lo_send_from(console, client, LO_TT_IMMEDIATE, "/desk/pair", "");
            // The question's answer says the subscription is in.
            const int64_t asked = NowNs();
            while (!Wait(fd, 0) && NowNs() - asked < 2000000000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            char drain[2048];
            while (Wait(fd, 20)) recv(fd, drain, sizeof drain, 0);
            subscribed = NowNs();
        }
        const int64_t start = NowNs();
        fader.SetValue(i % 2 ? 500 : 700);  // as a drag's step moves it
        char packet[2048];
        if (Wait(fd, 1000) && recv(fd, packet, sizeof packet, 0) > 0) ns.push_back(NowNs() - start);
        // The fader's other address, and the gang partner's two.
        while (Wait(fd, 5)) recv(fd, packet, sizeof packet, 0);
    }
    lo_address_free(console);
    lo_server_free(client);
    return ns;
}

struct Amplification {
    size_t in = 0, out = 0, datagrams = 0;
};

// The bytes back for a bundle of 64 /sync, until 300 ms pass without any.
Amplification SyncBundle(uint16_t port) {
    const std::vector<uint8_t> bundle = Bundle(64, [](lo_message, int) {}, "/sync");
    uint16_t own = 0;
    const int fd = LoopbackSocket(own);
    int rcvbuf = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    const sockaddr_in to = Loopback(port);
    sendto(fd, bundle.data(), bundle.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Amplification a{bundle.size(), 0, 0};
    int64_t last = NowNs();
    while (NowNs() - last < 300000000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        char packet[2048];
        ssize_t n;
        while ((n = recv(fd, packet, sizeof packet, MSG_DONTWAIT)) > 0) {
            a.out += size_t(n);
            ++a.datagrams;
            last = NowNs();
        }
    }
    close(fd);
    return a;
}

// /desk/connected asked by a subscribed client, with or without a flood
// from another socket; a question unanswered in a second is lost.
std::vector<int64_t> AnswersDuringFlood(uint16_t port, int samples, bool flood, int& lost) {
    std::atomic<bool> stop{false};
    std::thread flooding;
    if (flood)
        flooding = std::thread([&] {
            const std::vector<uint8_t> bundle = PanFlood();
            uint16_t own = 0;
            const int fd = LoopbackSocket(own);
            const sockaddr_in to = Loopback(port);
            while (!stop) {
                sendto(fd, bundle.data(), bundle.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            close(fd);
        });
    uint16_t own = 0;
    const int fd = LoopbackSocket(own);
    const sockaddr_in to = Loopback(port);
    const std::vector<uint8_t> subscribe = {'/', 's', 'u', 'b', 's', 'c', 'r', 'i', 'b', 'e', 0, 0, ',', 0, 0, 0};
    const std::vector<uint8_t> ask = {'/', 'd', 'e', 's', 'k', '/', 'c', 'o', 'n', 'n', 'e', 'c',
                                      't', 'e', 'd', 0, ',', 0, 0, 0};
    sendto(fd, subscribe.data(), subscribe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    std::vector<int64_t> ns;
    lost = 0;
    for (int i = 0; i < samples; ++i) {
        if (i % 100 == 99)
            sendto(fd, subscribe.data(), subscribe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int64_t start = NowNs();
        sendto(fd, ask.data(), ask.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        bool answered = false;
        while (!answered && NowNs() - start < 1000000000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            char packet[2048];
            ssize_t n;
            while ((n = recv(fd, packet, sizeof packet, MSG_DONTWAIT)) > 0)
                if (std::strcmp(packet, "/desk/connected") == 0) answered = true;
        }
        if (answered) ns.push_back(NowNs() - start);
        else ++lost;
    }
    stop = true;
    if (flooding.joinable()) flooding.join();
    // What the flood left queued is taken before the next row.
    const int64_t settle = NowNs();
    while (NowNs() - settle < 2000000000) QCoreApplication::processEvents(QEventLoop::AllEvents);
    close(fd);
    return ns;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--samples")) samples = std::max(1, std::atoi(argv[++i]));
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest& box) {
        std::fprintf(stderr, "bench_osc: %s\n", qPrintable(box.text));
        return QMessageBox::Ok;
    });

    e2e::SimDaemon sim;
    std::string error;
    if (!sim.Start({"cb12"}, error)) {
        std::fprintf(stderr, "bench_osc: no simulator: %s\n", error.c_str());
        return 1;
    }
    TimedLink link(sim.Directory());
    CVelk1394List list(link);
    if (list.Count() > 0) list.GetDevice(0)->Open();
    if (list.Count() == 0 || !list.GetDevice(0)->IsValid()) {
        std::fprintf(stderr, "bench_osc: no interface\n");
        return 1;
    }
    TConsoleForm form;
    form.SetLookOnly(true);
    if (!form.Setup(list.GetDevice(0), &list)) return 1;
    QString why;
    if (!form.StartRemote(QStringLiteral("127.0.0.1"), 0, why)) {
        std::fprintf(stderr, "bench_osc: %s\n", qPrintable(why));
        return 1;
    }
    const uint16_t port = form.Remote()->Port();

    const double udp = MedianUs(UdpRoundTrips(samples));
    const double oscWrite = MedianUs(OscToWrite(form, port, samples));
    const double device = MedianUs(InterfaceRoundTrips(*list.GetDevice(0), samples));
    const double desk = MedianUs(DeskToSubscriber(form, port, samples));
    const Amplification sync = SyncBundle(port);
    int lostQuiet = 0, lostFlood = 0;
    const double quiet = MedianUs(AnswersDuringFlood(port, samples, false, lostQuiet));
    const double flooded = MedianUs(AnswersDuringFlood(port, samples, true, lostFlood));

    std::printf("%-44s %10s %10s %8s\n", "median over samples", "us", "floor us", "ratio");
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "osc gain -> interface write (udp round trip)", oscWrite,
                udp, udp > 0 ? oscWrite / udp : 0);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "desk change -> subscriber (interface rt)", desk, device,
                device > 0 ? desk / device : 0);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "/desk/connected answer in a flood (no flood)", flooded,
                quiet, quiet > 0 ? flooded / quiet : 0);
    std::printf("%-44s %10d %10d\n", "  questions unanswered in a second", lostFlood, lostQuiet);
    std::printf("/sync bundle: %zu bytes in, %zu bytes out in %zu datagrams, ratio %.1f\n", sync.in,
                sync.out, sync.datagrams, sync.in ? double(sync.out) / double(sync.in) : 0);
    std::printf("samples %d\n", samples);
    form.close();
    return 0;
}
