#include "console/remote/oscserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>

namespace remote {

namespace {

constexpr size_t kMaxDatagram = 65536;
// Packets kept for the model's thread at most; more are dropped.
constexpr size_t kMaxQueued = 4096;

bool ToSockaddr(const std::string& host, uint16_t port, sockaddr_storage& addr, socklen_t& len) {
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
        len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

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
    }
    peer.host = text;
    return peer;
}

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
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        close(s);
        return false;
    }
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
    [[maybe_unused]] const ssize_t written = write(stopPipe[1], &stop, 1);
    thread.join();
    close(fd);
    close(stopPipe[0]);
    close(stopPipe[1]);
    fd = -1;
    stopPipe[0] = stopPipe[1] = -1;
    std::lock_guard lock(mutex);
    queue.clear();
}

void OscServer::Receive() {
    std::vector<uint8_t> buffer(kMaxDatagram);
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_storage from;
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) continue;
        bool first = false;
        {
            std::lock_guard lock(mutex);
            if (queue.size() >= kMaxQueued) continue;
            first = queue.empty();
            queue.push_back({FromSockaddr(from), {buffer.begin(), buffer.begin() + n}});
        }
        if (first && wake) wake();
    }
}

std::vector<Packet> OscServer::Take() {
    std::lock_guard lock(mutex);
    return std::exchange(queue, {});
}

void OscServer::Send(const Peer& to, const void* data, size_t size) {
    sockaddr_storage addr;
    socklen_t len = 0;
    if (fd < 0 || !ToSockaddr(to.host, to.port, addr, len)) return;
    // A client that went away, or a full buffer, loses this datagram; the
    // console never waits for a client.
    sendto(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len);
}

}  // namespace remote
