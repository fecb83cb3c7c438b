// The remote control's UDP socket and its receiving thread. The thread only
// takes datagrams and queues them; whoever owns the mixer model takes them
// on its own thread (Take) after `wake` told it that some are waiting, and
// answers through Send from that thread. Plain C++ over POSIX sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/remote/oscdispatcher.h"

namespace remote {

struct Packet {
    Peer from;
    std::vector<uint8_t> bytes;
};

// "PORT" or "ADDRESS:PORT" ("[V6]:PORT" for an IPv6 address); the address
// defaults to `fallback`. False when it is neither.
bool ParseListen(const std::string& text, const std::string& fallback, std::string& address,
                 uint16_t& port);

class OscServer {
public:
    OscServer() = default;
    ~OscServer();
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    // Binds UDP `address`:`port` (a numeric IPv4 or IPv6 address; port 0
    // takes a free one) and starts the thread. `wake` runs on that thread
    // when a datagram arrives into an empty queue. False with `error` set
    // when the socket cannot be had.
    bool Start(const std::string& address, uint16_t port, std::function<void()> wake,
               std::string& error);
    void Stop();
    bool Running() const { return fd >= 0; }
    uint16_t Port() const { return boundPort; }
    const std::string& Address() const { return boundAddress; }

    // The datagrams received since the last call, in order.
    std::vector<Packet> Take();
    // One datagram from the server's own port.
    void Send(const Peer& to, const void* data, size_t size);

private:
    void Receive();

    int fd = -1;
    int stopPipe[2] = {-1, -1};
    uint16_t boundPort = 0;
    std::string boundAddress;
    std::function<void()> wake;
    std::mutex mutex;
    std::vector<Packet> queue;
    std::thread thread;
};

}  // namespace remote
