// The remote control's UDP socket and its receiving thread. The thread only
// takes datagrams and puts them in the inbox (a queue per sender, bounded in
// bytes); whoever owns the mixer model takes them on its own thread after
// `wake` told it that some are waiting, and answers through Send from that
// thread. A destination whose port answers unreachable is reported too
// (TakeUnreachable), and datagrams dropped for a full inbox are reported
// at most once a second. Plain C++ over POSIX sockets.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/remote/intake.h"
#include "console/remote/oscdispatcher.h"

namespace remote {

// How often datagrams dropped for a full inbox are reported at most.
inline constexpr auto kDropReportInterval = std::chrono::seconds(1);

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

    // The datagrams received and waiting.
    Inbox& Received() { return inbox; }
    // The destinations that answered "port unreachable" since the last call.
    std::vector<Peer> TakeUnreachable();
    // Datagrams dropped because the inbox was full.
    uint64_t Dropped() const { return inbox.Dropped(); }
    // Takes the lines reporting drops (no newline) instead of standard
    // error; set before Start.
    void SetComplainer(std::function<void(const std::string&)> c) { complain = std::move(c); }
    // One datagram from the server's own port; false when the system
    // refused it at once.
    bool Send(const Peer& to, const void* data, size_t size);

private:
    void Receive();
    void ReadErrors();
    void Queued(bool first);
    // Reports the drops not yet reported when kDropReportInterval has
    // passed since the last report; the milliseconds until it may next,
    // -1 when nothing waits to be reported.
    int ReportDrops();

    int fd = -1;
    int stopPipe[2] = {-1, -1};
    uint16_t boundPort = 0;
    std::string boundAddress;
    std::function<void()> wake;
    std::function<void(const std::string&)> complain;
    Inbox inbox;
    std::mutex mutex;  // guards unreachable
    std::vector<Peer> unreachable;
    // On the receiving thread: the drops reported so far and when.
    uint64_t reported = 0;
    std::chrono::steady_clock::time_point lastReport{};
    std::thread thread;
};

}  // namespace remote
