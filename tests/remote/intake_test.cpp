// The remote control's inbox: a queue per sender, taken in turns, bounded
// in bytes at the expense of the sender holding the most; and the server's
// thread filling it from a real UDP socket while nobody takes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/remote/intake.h"
#include "console/remote/oscserver.h"

namespace {

using remote::Inbox;
using remote::kQueuedPacketCost;
using remote::Packet;
using remote::Peer;
using namespace std::chrono_literals;

const Peer kA{"127.0.0.1", 4000};
const Peer kB{"127.0.0.1", 4001};
const Peer kC{"fe80::1", 4000, 2};

struct Datagram {
    Peer from;
    size_t size;
    bool operator==(const Datagram&) const = default;
};

void PrintTo(const Datagram& d, std::ostream* os) { *os << d.from.Text() << " " << d.size; }

TEST(RemoteInbox, SendersTakeTurnsAndTheFullestLosesItsNewest) {
    constexpr size_t kBound = 1000;
    constexpr size_t kBig = 300;  // 428 with its cost: two fill most of the bound
    const struct Case {
        const char* name;
        std::vector<Datagram> put;
        std::set<Peer> busy;  // passed over by Take
        std::vector<Datagram> taken;
        uint64_t dropped;
    } cases[] = {
        {"one sender's datagrams in order", {{kA, 10}, {kA, 20}, {kA, 30}}, {}, {{kA, 10}, {kA, 20}, {kA, 30}}, 0},
        {"senders take turns a datagram each",
         {{kA, 10}, {kA, 20}, {kA, 30}, {kB, 1}, {kC, 2}, {kB, 3}},
         {},
         {{kA, 10}, {kB, 1}, {kC, 2}, {kA, 20}, {kB, 3}, {kA, 30}},
         0},
        {"full: the sender holding the most loses its newest for another's",
         {{kA, kBig}, {kA, kBig}, {kB, 10}, {kB, 10}},
         {},
         {{kA, kBig}, {kB, 10}, {kB, 10}},
         1},
        {"full: a sender holding the most loses its own new datagram",
         {{kA, kBig}, {kA, kBig}, {kB, 10}, {kA, 10}},
         {},
         {{kA, kBig}, {kB, 10}, {kA, kBig}},
         1},
        {"full: several of the fullest go for one large datagram",
         {{kA, 100}, {kA, 100}, {kA, 100}, {kA, 100}, {kB, kBig}},
         {},
         {{kA, 100}, {kB, kBig}, {kA, 100}},
         2},
        {"a datagram past the bound on its own is dropped", {{kA, kBound}, {kB, 1}}, {}, {{kB, 1}}, 1},
        {"senders being handled are passed over", {{kA, 10}, {kB, 20}, {kA, 30}}, {kA}, {{kB, 20}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inbox inbox(kBound);
        for (const Datagram& d : c.put) {
            // True, to wake the taker, only for a datagram queued into an
            // empty inbox.
            const bool empty = inbox.Bytes() == 0;
            const uint64_t dropped = inbox.Dropped();
            const bool woke = inbox.Put({d.from, std::vector<uint8_t>(d.size, 0x2f)});
            EXPECT_EQ(woke, empty && inbox.Dropped() == dropped);
        }
        EXPECT_LE(inbox.Bytes(), kBound);
        std::vector<Datagram> taken;
        Packet packet;
        while (inbox.Take(packet, [&](const Peer& p) { return c.busy.count(p) > 0; }))
            taken.push_back({packet.from, packet.bytes.size()});
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(inbox.Dropped(), c.dropped);
        size_t left = 0;
        for (const Datagram& d : c.put)
            if (c.busy.count(d.from)) left += d.size + kQueuedPacketCost;
        EXPECT_EQ(inbox.Bytes(), left);
    }
}

int UdpSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// Nobody takes from the server while one socket floods it with 60 KB
// datagrams in two bursts: the inbox stays within its bound, a datagram
// from another socket still gets in, and the drops are reported in lines
// a second apart that add up to what was dropped.
TEST(RemoteServer, AFloodNobodyTakesLeavesRoomForAnotherSenderAndIsReported) {
    struct Line {
        std::chrono::steady_clock::time_point at;
        uint64_t count;
    };
    std::mutex mutex;
    std::vector<Line> lines;
    remote::OscServer server;
    server.SetComplainer([&](const std::string& line) {
        const size_t colon = line.rfind(": ");
        std::lock_guard lock(mutex);
        lines.push_back({std::chrono::steady_clock::now(), std::stoull(line.substr(colon + 2))});
    });
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, [] {}, error)) << error;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.Port());
    const auto lineCount = [&] {
        std::lock_guard lock(mutex);
        return lines.size();
    };
    const auto until = [](const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(5ms))
            if (done()) return true;
        return done();
    };

    const int flood = UdpSocket();
    const std::vector<uint8_t> big(60000, 0x2f);
    const auto burst = [&] {
        for (int i = 0; i < 40; ++i) {
            sendto(flood, big.data(), big.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(1ms);  // past the socket's own buffer the kernel would drop them
        }
    };
    burst();
    ASSERT_TRUE(until([&] { return lineCount() >= 1; }));
    burst();
    ASSERT_TRUE(until([&] { return lineCount() >= 2; }));
    EXPECT_LE(server.Received().Bytes(), remote::kMaxQueuedBytes);

    // The quiet socket's datagram (sent again until it is in: the kernel
    // may still drop it while the flood's last fill the socket's buffer).
    const int quiet = UdpSocket();
    const uint8_t question[] = {'/', 'd', 'e', 's', 'k', 0, 0, 0, ',', 0, 0, 0};
    bool in = false;
    for (int attempt = 0; attempt < 50 && !in; ++attempt) {
        sendto(quiet, question, sizeof question, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        std::this_thread::sleep_for(20ms);
        remote::Packet packet;
        // The flood's datagrams are left waiting, as a busy sender's are.
        const uint16_t quietPort = PortOf(quiet);
        while (server.Received().Take(packet, [&](const Peer& p) { return p.port != quietPort; })) {
            EXPECT_EQ(packet.bytes.size(), sizeof question);
            in = true;
        }
    }
    EXPECT_TRUE(in);
    EXPECT_GT(server.Received().Bytes(), remote::kMaxQueuedBytes / 2);  // the flood's, still waiting
    server.Stop();
    std::lock_guard lock(mutex);
    ASSERT_GE(lines.size(), 2u);
    uint64_t reported = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        reported += lines[i].count;
        if (i > 0) {
            EXPECT_GE(lines[i].at - lines[i - 1].at, remote::kDropReportInterval - 10ms);
        }
    }
    EXPECT_EQ(reported, server.Dropped());
    close(flood);
    close(quiet);
}

}  // namespace
