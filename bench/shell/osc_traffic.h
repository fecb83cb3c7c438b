// What the OSC benchmarks share: a monotonic clock, medians, UDP sockets on
// the loopback address and bundles of one message made by liblo.
#pragma once

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace oscbench {

inline int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline double MedianUs(std::vector<int64_t> ns) {
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    return double(ns[ns.size() / 2]) / 1000.0;
}

inline sockaddr_in Address(uint32_t host, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(host);
    to.sin_port = htons(port);
    return to;
}

inline sockaddr_in Loopback(uint16_t port) { return Address(INADDR_LOOPBACK, port); }

// A UDP socket bound to `host` (host order) on a free port.
inline int BoundSocket(uint32_t host, uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Address(host, 0);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

inline int LoopbackSocket(uint16_t& port) { return BoundSocket(INADDR_LOOPBACK, port); }

inline bool Wait(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

// One bundle of `count` copies of `path` with `args`.
inline std::vector<uint8_t> Bundle(int count, const std::function<void(lo_message, int)>& args,
                                   const char* path) {
    std::vector<uint8_t> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < count; ++i) {
        lo_message m = lo_message_new();
        args(m, i);
        size_t size = 0;
        void* data = lo_message_serialise(m, path, nullptr, &size);
        for (int shift = 24; shift >= 0; shift -= 8) bundle.push_back(uint8_t(size >> shift));
        bundle.insert(bundle.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        std::free(data);
        lo_message_free(m);
    }
    return bundle;
}

// One message, encoded by liblo.
inline std::vector<uint8_t> Message(const char* path, const std::function<void(lo_message)>& args = {}) {
    lo_message m = lo_message_new();
    if (args) args(m);
    size_t size = 0;
    void* data = lo_message_serialise(m, path, nullptr, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::free(data);
    lo_message_free(m);
    return bytes;
}

// 64 KB bundles of 2,000 pans each: what a flood sends.
inline std::vector<uint8_t> PanFlood() {
    return Bundle(2000, [](lo_message m, int i) { lo_message_add_float(m, i % 2 ? 1.0f : -1.0f); },
                  "/input/1/bus/1/pan");
}

}  // namespace oscbench
