/*
 * Binds one UDP socket and runs a thread that polls it alongside a stop pipe. The thread copies
 * each datagram and its sender into the inbox, and wakes the owner when the inbox had been empty.
 * ICMP port-unreachable errors for datagrams already sent are drained from the socket's error
 * queue into a mutex-guarded list, which the owner takes with TakeUnreachable. Send runs on the
 * owner's thread over the same socket. Stop writes to the pipe, joins the thread and only then
 * closes the descriptors, so the thread never polls a closed one.
 */
#include "console/remote/oscserver.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>

namespace remote {

namespace {

constexpr size_t kMaxDatagram = 65536;

// Only numeric text is accepted: inet_pton is tried as IPv4 first, then IPv6, and no host name is
// ever resolved. The storage is zeroed first, so every field left unset is zero, and the scope is
// applied only to an IPv6 address.
bool ToSockaddr(const std::string& host, uint16_t port, sockaddr_storage& addr, socklen_t& len,
                uint32_t scope = 0) {
    std::memset(&addr, 0, sizeof addr);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        len = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_scope_id = scope;
        len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// An address of any other family comes back with an empty host and port 0.
Peer FromSockaddr(const sockaddr_storage& addr) {
    Peer peer;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        peer.port = ntohs(v4->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        peer.port = ntohs(v6->sin6_port);
        peer.scope = v6->sin6_scope_id;
    }
    peer.host = text;
    return peer;
}

// Allowing at most five digits keeps n within 99999, so it cannot overflow before the range check.
// "65536" fails, and "00080" gives 80.
bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > 65535) return false;
    port = uint16_t(n);
    return true;
}

}  // namespace

bool ParseListen(const std::string& text, const std::string& fallback, std::string& address,
                 uint16_t& port) {
    std::string host = fallback;
    std::string portText = text;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.find(':') != std::string::npos) return false;  // IPv6 without brackets
    }
    sockaddr_storage addr;
    socklen_t len = 0;
    if (!ParsePort(portText, port) || !ToSockaddr(host, port, addr, len)) return false;
    address = host;
    return true;
}

OscServer::~OscServer() { Stop(); }

bool OscServer::Start(const std::string& address, uint16_t port, std::function<void()> w,
                      std::string& error) {
    // Restarting first closes any socket and thread left by an earlier Start.
    Stop();
    sockaddr_storage addr;
    socklen_t len = 0;
    if (!ToSockaddr(address, port, addr, len)) {
        error = "not a numeric address: " + address;
        return false;
    }
    const int s = socket(addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = std::string("no UDP socket: ") + std::strerror(errno);
        return false;
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        error = "cannot listen on " + address + " port " + std::to_string(port) + ": " +
                std::strerror(errno);
        close(s);
        return false;
    }
    sockaddr_storage bound;
    socklen_t boundLen = sizeof bound;
    // With port 0 the system picks a free port, and the bound address tells which one.
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    // An ICMP "port unreachable" for a datagram sent comes back on the error
    // queue, naming the destination: a subscriber that went away.
    const int on = 1;
    // An IPv6 socket gets both options and an IPv4 socket only the IPv4 one; their results are not
    // checked.
    if (addr.ss_family == AF_INET6) setsockopt(s, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    setsockopt(s, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        close(s);
        return false;
    }
    // Every member the thread reads is set before the thread starts.
    fd = s;
    boundPort = FromSockaddr(bound).port;
    boundAddress = address;
    wake = std::move(w);
    thread = std::thread([this] { Receive(); });
    return true;
}

void OscServer::Stop() {
    if (fd < 0) return;
    const char stop = 1;
    // One byte in the pipe wakes the thread's poll. The join comes before the closes so the thread
    // never polls a closed descriptor.
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &stop, 1);
    thread.join();
    close(fd);
    close(stopPipe[0]);
    close(stopPipe[1]);
    fd = -1;
    stopPipe[0] = stopPipe[1] = -1;
    // Waiting datagrams and unreachable peers of this run are discarded, so a later Start begins
    // empty.
    inbox.Clear();
    std::lock_guard lock(mutex);
    unreachable.clear();
}

void OscServer::Receive() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    int wait = -1;  // until a datagram, or until drops may be reported
    while (true) {
        // wait stays -1 (block indefinitely) until ReportDrops asks for a timed wake to report
        // drops later.
        const int ready = poll(fds, 2, wait);
        // A signal only repeats the poll; any other poll failure ends the thread.
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0) {
            // A stop request wins over datagrams still waiting.
            if (fds[1].revents) return;
            if (fds[0].revents & POLLERR) ReadErrors();
            if (fds[0].revents & POLLIN) {
                sockaddr_storage from;
                socklen_t fromLen = sizeof from;
                // One datagram is read per round, without blocking if the readiness has gone. A
                // datagram longer than the buffer is cut to its size, and an empty one is queued
                // too.
                const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLen);
                if (n >= 0)
                    Queued(inbox.Put({FromSockaddr(from), {buffer.begin(), buffer.begin() + n}}));
            }
        }
        // This runs after every wake, timed or not, so drops get reported even when no datagram
        // follows them.
        wait = ReportDrops();
    }
}

int OscServer::ReportDrops() {
    const uint64_t dropped = inbox.Dropped();
    // Example: 7 dropped, 3 reported, last report 400 ms ago: this returns 600, and on that later
    // round the line reports 4 datagrams.
    if (dropped == reported) return -1;
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - lastReport;
    if (since < kDropReportInterval)
        return int(std::chrono::ceil<std::chrono::milliseconds>(kDropReportInterval - since).count());
    const std::string line = "mixquill: OSC receive queue full: " + std::to_string(dropped - reported) +
                             " datagram" + (dropped - reported == 1 ? "" : "s") + " dropped";
    if (complain) complain(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
    reported = dropped;
    lastReport = now;
    return -1;
}

void OscServer::Queued(bool first) {
    if (first && wake) wake();
}

void OscServer::ReadErrors() {
    // Drains the whole error queue; recvmsg fails once the queue is empty.
    while (true) {
        sockaddr_storage to;
        char control[512];
        // The copy of the failed datagram is not needed here; a short buffer only truncates it.
        char data[64];
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        bool refused = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (!((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                  (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)))
                continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            // Only ECONNREFUSED, the port-unreachable answer, marks the destination; other errors
            // are read and discarded.
            refused = refused || error.ee_errno == ECONNREFUSED;
        }
        if (!refused) continue;
        // first is judged under the lock, while wake runs outside it.
        bool first = false;
        {
            std::lock_guard lock(mutex);
            first = unreachable.empty();
            unreachable.push_back(FromSockaddr(to));
        }
        Queued(first);
    }
}

std::vector<Peer> OscServer::TakeUnreachable() {
    std::lock_guard lock(mutex);
    // Leaves the list empty for the next reports.
    return std::exchange(unreachable, {});
}

bool OscServer::Send(const Peer& to, const void* data, size_t size) {
    sockaddr_storage addr;
    socklen_t len = 0;
    // Returns false before Start or after Stop, and for a host that is not numeric. The scope lets
    // a link-local IPv6 peer be answered on its own interface.
    if (fd < 0 || !ToSockaddr(to.host, to.port, addr, len, to.scope)) return false;
    // A client that went away, or a full buffer, loses this datagram; the
    // console never waits for a client. A port found closed comes back on
    // the error queue (ReadErrors), not here: the error this call may
    // return is the socket's, not this destination's.
    return sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                  len) >= 0;
}

}  // namespace remote
