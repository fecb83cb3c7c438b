// The remote control's UDP socket and its receiving thread. The thread only
// takes datagrams and queues them, at most kMaxQueuedBytes; whoever owns the
// mixer model takes them on its own thread (Take, TakeOne) after `wake` told
// it that some are waiting, and answers through Send from that thread. A
// destination whose port answers unreachable is reported too
// (TakeUnreachable). Plain C++ over POSIX sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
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

// Bytes of datagrams the queue holds at most; more are dropped. Each
// datagram counts its bytes and kQueuedPacketCost for its bookkeeping.
inline constexpr size_t kMaxQueuedBytes = size_t(1) << 20;
inline constexpr size_t kQueuedPacketCost = 128;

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
    // The oldest datagram waiting; false when there is none.
    bool TakeOne(Packet& packet);
    // The destinations that answered "port unreachable" since the last call.
    std::vector<Peer> TakeUnreachable();
    // Datagrams dropped because the queue was full.
    uint64_t Dropped() const { return dropped; }
    // One datagram from the server's own port; false when the system
    // refused it at once.
    bool Send(const Peer& to, const void* data, size_t size);

private:
    void Receive();
    void ReadErrors();
    void Queued(bool first);

    int fd = -1;
    int stopPipe[2] = {-1, -1};
    uint16_t boundPort = 0;
    std::string boundAddress;
    std::function<void()> wake;
    std::mutex mutex;
    std::deque<Packet> queue;
    size_t queuedBytes = 0;
    std::vector<Peer> unreachable;
    std::atomic<uint64_t> dropped{0};
    std::thread thread;
};

}  // namespace remote
