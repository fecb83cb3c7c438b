// The OSC remote control under abusive traffic: the CB12 console window on
// a coralsim daemon of its own, its remote control on a loopback port,
// plain UDP sockets as the clients. For each row, over ten seconds:
//
//   bytes out / in   what the console sent to the row's sockets (its own
//                    and any port it named) against what they sent
//   longest hold     the longest the window's thread went without running
//                    a 1 ms timer, by the clock and by the thread's own
//                    processor time meanwhile (what it did itself, not
//                    the time the machine gave others): the longest any
//                    one piece of work held it (in the busy row, the two
//                    seconds it is held on purpose are left out)
//   peak RSS         the process's peak resident memory during the row
//                    (VmHWM, reset before each row) over its idle figure
//
// Rows: nobody (the floor: what the machine and the window do alone); a
// client at normal use (meters, a fader dragged at 60 Hz, a question a
// second: the reference); a 1 KB bundle of 64 /sync ten times a
// second; a 64 KB bundle of 4,090 /sync ten times a second; a flood of
// 64 KB bundles of 2,000 pans while the window's thread is held for two
// seconds; /subscribe and /subscribe/meters naming a third port, from a
// sender on a non-loopback address of this machine (skipped without one);
// one socket subscribing eight ports of this machine to the meters.
//
// Then the median answer time of a subscribed client's /desk/connected
// during a flood of 64 KB bundles from another socket, and without it,
// against the floor of a bare UDP round trip on the loopback address.
//
//   QT_QPA_PLATFORM=offscreen bench_osc_abuse [--seconds N] [--samples N]
//                                             [--row I] [--gaps MS]
//
// --row runs the I-th row only (from 0); --gaps lists every hold of MS or
// more, with when it began.
#include <ifaddrs.h>
#include <net/if.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/shell/osc_traffic.h"
#include "console/engine/remotecontrol.h"
#include "console/shell/consoleform.h"
#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "platform/messagebox.h"
#include "tests/tools/sim_daemon.h"

namespace {

using namespace oscbench;
using namespace std::chrono_literals;

// A figure of /proc/self/status in kB.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Starts VmHWM again from the resident memory of now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The first IPv4 address of an interface that is up and not the loopback;
// 0 when there is none.
uint32_t NonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    uint32_t found = 0;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (a->ifa_flags & IFF_UP) &&
            !(a->ifa_flags & IFF_LOOPBACK))
            found = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
    freeifaddrs(list);
    return found;
}

std::string Dotted(uint32_t host) {
    const in_addr a{htonl(host)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// ---------------------------------------------------------------- a row's sockets

// The sockets of one row: what each sends is counted in, what any of them
// receives is counted out (by a thread of their own).
class Traffic {
public:
    ~Traffic() {
        Stop();
        for (int fd : fds) close(fd);
    }
    // A socket on `host`; its port in `port`. What a `named` one (a port
    // the sockets that send name) receives is counted in `toNamed` too.
    int Open(uint32_t host, uint16_t& port, bool named = false) {
        const int fd = BoundSocket(host, port);
        int size = 8 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        fds.push_back(fd);
        if (named) namedFds.push_back(fd);
        return fd;
    }
    void Send(int fd, const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
        if (sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
            in += bytes.size();
    }
    void StartCounting() {
        counting = std::thread([this] {
            std::vector<pollfd> polled;
            for (int fd : fds) polled.push_back({fd, POLLIN, 0});
            std::vector<uint8_t> buffer(65536);
            while (!stop) {
                if (poll(polled.data(), polled.size(), 20) <= 0) continue;
                for (const pollfd& p : polled) {
                    const bool named = std::find(namedFds.begin(), namedFds.end(), p.fd) != namedFds.end();
                    ssize_t n;
                    while ((n = recv(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) {
                        out += size_t(n);
                        if (named) toNamed += size_t(n);
                    }
                }
            }
        });
    }
    void Stop() {
        stop = true;
        if (counting.joinable()) counting.join();
    }

    std::atomic<uint64_t> in{0}, out{0}, toNamed{0};
    std::atomic<bool> stop{false};

private:
    std::vector<int> fds, namedFds;
    std::thread counting;
};

// What a row's clients do for the row's time, on a thread of their own;
// `held` names the window's thread held on purpose meanwhile.
struct Row {
    const char* name;
    std::function<void(Traffic&, uint16_t port, const std::atomic<bool>& stop)> clients;
    bool holdWindow = false;
    bool nonLoopback = false;  // the console listens on another address of this machine
};

void Every(const std::atomic<bool>& stop, std::chrono::microseconds period, const std::function<void()>& step) {
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
        step();
        next += period;
        std::this_thread::sleep_until(next);
    }
}

std::vector<Row> Rows(uint32_t away) {
    const std::vector<uint8_t> sync1k = Bundle(64, [](lo_message, int) {}, "/sync");
    const std::vector<uint8_t> sync64k = Bundle(4090, [](lo_message, int) {}, "/sync");
    return {
        {"nobody (the floor: the thread and the machine)",
         [](Traffic& t, uint16_t, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             t.Open(INADDR_LOOPBACK, own);
             while (!stop) std::this_thread::sleep_for(10ms);
         }},
        {"a client at normal use (reference)",
         [](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             const int fd = t.Open(INADDR_LOOPBACK, own);
             const sockaddr_in to = Loopback(port);
             int tick = 0;
             Every(stop, 16667us, [&] {
                 if (tick % 300 == 0) t.Send(fd, Message("/subscribe/meters"), to);
                 if (tick % 60 == 0) t.Send(fd, Message("/desk/connected"), to);
                 const float travel = float(tick % 100) / 100.0f;
                 t.Send(fd, Message("/input/1/bus/1/fader", [&](lo_message m) { lo_message_add_float(m, travel); }), to);
                 ++tick;
             });
             t.Send(fd, Message("/unsubscribe"), to);  // its slot free for the rows after
         }},
        {"a 1 KB bundle of 64 /sync, 10 a second",
         [sync1k](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             const int fd = t.Open(INADDR_LOOPBACK, own);
             Every(stop, 100ms, [&] { t.Send(fd, sync1k, Loopback(port)); });
         }},
        {"a 64 KB bundle of 4,090 /sync, 10 a second",
         [sync64k](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             const int fd = t.Open(INADDR_LOOPBACK, own);
             Every(stop, 100ms, [&] { t.Send(fd, sync64k, Loopback(port)); });
         }},
        {"64 KB bundles of pans, window held 2 s",
         [](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             const int fd = t.Open(INADDR_LOOPBACK, own);
             const std::vector<uint8_t> flood = PanFlood();
             while (!stop) {
                 t.Send(fd, flood, Loopback(port));
                 std::this_thread::sleep_for(200us);
             }
         },
         true},
        {"a third port named from a non-loopback sender",
         [away](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0, third = 0;
             const int fd = t.Open(away, own);
             t.Open(away, third, true);  // the port named: only listens
             const sockaddr_in to = Address(away, port);
             int tick = 0;
             Every(stop, 100ms, [&] {
                 if (tick % 10 == 0) {
                     for (const char* path : {"/subscribe", "/subscribe/meters"})
                         t.Send(fd, Message(path, [&](lo_message m) { lo_message_add_int32(m, third); }), to);
                 }
                 // Feedback for the subscribers, wherever they are.
                 t.Send(fd, Message("/pipe/1/mute", [&](lo_message m) { lo_message_add_int32(m, tick % 2); }), to);
                 ++tick;
             });
             t.Send(fd, Message("/unsubscribe"), to);
         },
         false, true},
        {"eight subscribers faked by one socket",
         [](Traffic& t, uint16_t port, const std::atomic<bool>& stop) {
             uint16_t own = 0;
             const int fd = t.Open(INADDR_LOOPBACK, own);
             std::vector<uint16_t> fakes(8);
             for (uint16_t& fake : fakes) t.Open(INADDR_LOOPBACK, fake, true);
             const sockaddr_in to = Loopback(port);
             int tick = 0;
             Every(stop, 100ms, [&] {
                 if (tick % 50 == 0)
                     for (uint16_t fake : fakes)
                         t.Send(fd, Message("/subscribe/meters", [&](lo_message m) { lo_message_add_int32(m, fake); }), to);
                 t.Send(fd, Message("/pipe/1/mute", [&](lo_message m) { lo_message_add_int32(m, tick % 2); }), to);
                 ++tick;
             });
             for (uint16_t fake : fakes)
                 t.Send(fd, Message("/unsubscribe", [&](lo_message m) { lo_message_add_int32(m, fake); }), to);
         }},
    };
}

// ---------------------------------------------------------------- the window's thread

// A 1 ms timer on the window's thread: the gaps between its runs, past the
// period, are the times the thread was held.
class HoldProbe {
public:
    HoldProbe() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const int64_t now = NowNs();
            const int64_t cpu = ThreadCpuNs();
            if (last && now - last > 2000000) gaps.push_back({last, now, cpu - lastCpu});
            last = now;
            lastCpu = cpu;
        });
    }
    void Start() {
        gaps.clear();
        last = 0;
        timer.start();
    }
    void Stop() { timer.stop(); }
    // The gaps of `atLeastMs` or more, in ms, each with its start in ms
    // after `origin`.
    std::vector<std::pair<double, double>> Longer(double atLeastMs, int64_t origin) const {
        std::vector<std::pair<double, double>> found;
        for (const Gap& g : gaps)
            if (double(g.end - g.start) / 1e6 >= atLeastMs)
                found.push_back({double(g.start - origin) / 1e6, double(g.end - g.start) / 1e6});
        return found;
    }
    // The longest gap in ms, leaving out one that holds [from, to]: by the
    // clock, and by the thread's own processor time (the clock's gap less
    // the time the thread waited for a processor).
    std::pair<double, double> LongestMs(int64_t from = 0, int64_t to = 0) const {
        int64_t wall = 0, cpu = 0;
        for (const Gap& g : gaps)
            if (!(to > from && g.start <= from && g.end >= to)) {
                wall = std::max(wall, g.end - g.start);
                cpu = std::max(cpu, g.cpu);
            }
        return {double(wall) / 1e6, double(cpu) / 1e6};
    }

private:
    static int64_t ThreadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    struct Gap {
        int64_t start, end, cpu;
    };
    QTimer timer;
    int64_t last = 0, lastCpu = 0;
    std::vector<Gap> gaps;
};

void RunEvents(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------- answers in a flood

// A datagram of an OSC question's size to a thread that sends it back.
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
    const sockaddr_in to = Loopback(echoPort);
    const std::vector<uint8_t> ask = Message("/desk/connected");
    std::vector<int64_t> ns;
    for (int i = 0; i < samples; ++i) {
        const int64_t start = NowNs();
        sendto(client, ask.data(), ask.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        char reply[512];
        if (Wait(client, 1000) && recv(client, reply, sizeof reply, 0) > 0) ns.push_back(NowNs() - start);
    }
    stop = true;
    echoing.join();
    close(echo);
    close(client);
    return ns;
}

// /desk/connected asked by a subscribed client, with or without a flood of
// 64 KB bundles from another socket; unanswered in a second is lost.
std::vector<int64_t> Answers(uint16_t port, int samples, bool flood, int& lost) {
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
                std::this_thread::sleep_for(200us);
            }
            close(fd);
        });
    uint16_t own = 0;
    const int fd = LoopbackSocket(own);
    const sockaddr_in to = Loopback(port);
    const std::vector<uint8_t> subscribe = Message("/subscribe");
    const std::vector<uint8_t> ask = Message("/desk/connected");
    std::vector<int64_t> ns;
    lost = 0;
    for (int i = 0; i < samples; ++i) {
        if (i % 100 == 0)
            sendto(fd, subscribe.data(), subscribe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const int64_t start = NowNs();
        sendto(fd, ask.data(), ask.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        bool answered = false;
        while (!answered && NowNs() - start < 1000000000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            char packet[2048];
            while (recv(fd, packet, sizeof packet, MSG_DONTWAIT) > 0)
                if (std::strcmp(packet, "/desk/connected") == 0) answered = true;
        }
        if (answered) ns.push_back(NowNs() - start);
        else ++lost;
    }
    stop = true;
    if (flooding.joinable()) flooding.join();
    RunEvents(2s);  // what the flood left queued is taken before what follows
    close(fd);
    return ns;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10, samples = 200, only = -1;
    double gapsMs = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--samples")) samples = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--row")) only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--gaps")) gapsMs = std::atof(argv[++i]);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest& box) {
        std::fprintf(stderr, "bench_osc_abuse: %s\n", qPrintable(box.text));
        return QMessageBox::Ok;
    });

    e2e::SimDaemon sim;
    std::string error;
    if (!sim.Start({"cb12"}, error)) {
        std::fprintf(stderr, "bench_osc_abuse: no simulator: %s\n", error.c_str());
        return 1;
    }
    driver::SocketLink link(sim.Directory());
    CVelk1394List list(link);
    if (list.Count() > 0) list.GetDevice(0)->Open();
    if (list.Count() == 0 || !list.GetDevice(0)->IsValid()) {
        std::fprintf(stderr, "bench_osc_abuse: no interface\n");
        return 1;
    }
    TConsoleForm form;
    form.SetLookOnly(true);
    if (!form.Setup(list.GetDevice(0), &list)) return 1;
    const auto listen = [&](const std::string& address) {
        QString why;
        form.StopRemote();
        if (!form.StartRemote(QString::fromStdString(address), 0, why)) {
            std::fprintf(stderr, "bench_osc_abuse: %s\n", qPrintable(why));
            std::exit(1);
        }
        return form.Remote()->Port();
    };
    uint16_t port = listen("127.0.0.1");
    RunEvents(1s);
    const long idleKb = StatusKb("VmRSS");

    const uint32_t away = NonLoopbackAddress();
    HoldProbe probe;
    std::printf("%-46s %10s %10s %8s %15s %14s\n", ("over " + std::to_string(seconds) + " s each").c_str(),
                "bytes in", "bytes out", "out/in", "hold ms (cpu)", "peak RSS MB");
    int index = -1;
    for (const Row& row : Rows(away)) {
        if (only >= 0 && ++index != only) continue;
        if (row.nonLoopback && !away) {
            std::printf("%-46s   skipped: no address but the loopback\n", row.name);
            continue;
        }
        if (row.nonLoopback) port = listen(Dotted(away));
        ResetPeak();
        Traffic traffic;
        std::atomic<bool> stop{false};
        probe.Start();
        const int64_t rowStart = NowNs();
        int64_t heldFrom = 0, heldTo = 0;
        std::thread clients([&] { row.clients(traffic, port, stop); });
        std::this_thread::sleep_for(20ms);  // its sockets are open
        traffic.StartCounting();
        if (row.holdWindow)
            QTimer::singleShot(500, &form, [&] {
                heldFrom = NowNs();
                std::this_thread::sleep_for(2s);
                heldTo = NowNs();
            });
        RunEvents(std::chrono::seconds(seconds));
        stop = true;
        clients.join();
        RunEvents(500ms);  // answers still on their way, and the queue's rest
        traffic.Stop();
        probe.Stop();
        const long peakKb = StatusKb("VmHWM");
        const double ratio = traffic.in ? double(traffic.out) / double(traffic.in) : 0;
        const auto [wall, cpu] = probe.LongestMs(heldFrom, heldTo);
        std::printf("%-46s %10llu %10llu %8.3f %7.1f (%5.1f) %6.1f (+%4.1f)\n", row.name,
                    static_cast<unsigned long long>(traffic.in.load()),
                    static_cast<unsigned long long>(traffic.out.load()), ratio, wall, cpu,
                    double(peakKb) / 1024, double(peakKb - idleKb) / 1024);
        if (traffic.toNamed) {
            std::printf("    of which to the ports named: %llu bytes\n",
                        static_cast<unsigned long long>(traffic.toNamed.load()));
        } else if (row.nonLoopback) {
            std::printf("    of which to the port named: none\n");
        }
        if (gapsMs > 0)
            for (const auto& [at, ms] : probe.Longer(gapsMs, rowStart))
                std::printf("    held %.1f ms at %.3f s\n", ms, at / 1000);
        std::fflush(stdout);
        if (row.nonLoopback) port = listen("127.0.0.1");
        RunEvents(2500ms);  // every budget refilled before the next row
    }
    std::printf("idle RSS %.1f MB; datagrams dropped by the full queue %llu\n", double(idleKb) / 1024,
                static_cast<unsigned long long>(form.Remote()->Dropped()));

    const double floor = MedianUs(UdpRoundTrips(samples));
    int lostQuiet = 0, lostFlood = 0;
    const double quiet = MedianUs(Answers(port, samples, false, lostQuiet));
    const double flooded = MedianUs(Answers(port, samples, true, lostFlood));
    std::printf("\n%-52s %10s %10s %8s\n", "median over samples", "us", "floor us", "ratio");
    std::printf("%-52s %10.1f %10.1f %8.2f\n", "/desk/connected answer, no flood (udp round trip)", quiet,
                floor, floor > 0 ? quiet / floor : 0);
    std::printf("%-52s %10.1f %10.1f %8.2f\n", "/desk/connected answer, 64 KB flood (udp round trip)",
                flooded, floor, floor > 0 ? flooded / floor : 0);
    std::printf("questions unanswered in a second: %d in the flood, %d without; samples %d\n", lostFlood,
                lostQuiet, samples);
    form.close();
    return 0;
}
