// The simulator's server: one Unix socket per simulated interface, speaking
// the socket link's protocol, and the control socket of `coralsim ctl`.
// The main thread accepts connections and serves the control clients
// without ever waiting on one (its sockets are non-blocking, in the same
// poll as the listening sockets); each interface connection has a thread
// of its own, so a client that stalls or dies half-way through a request
// holds up nobody else.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/daemon/control.h"
#include "sim/interface.h"

namespace coralsim::daemon {

// Open connections per interface: the console keeps one for its life, and
// coralctl, the updater and scripts each one more while they run. Past it
// a connection is closed at once.
inline constexpr size_t kMaxInterfaceConnections = 64;
// `coralsim ctl` clients at once; past it a connection is closed at once.
inline constexpr size_t kMaxControlConnections = 8;
// A request, on an interface or the control socket, must be whole within
// this time of its first byte, and its reply taken within this time once
// it is ready; a client past it is dropped. An interface connection may
// stay idle between requests as long as it likes.
inline constexpr std::chrono::milliseconds kRequestDeadline{2000};
// A control client that sends nothing for this long after connecting is
// dropped.
inline constexpr std::chrono::milliseconds kControlIdleTimeout{2000};

struct ServerConfig {
    std::string dir;       // endpoint directory
    std::string stateDir;  // flash files; empty: flash in memory only
    std::vector<Model> models;
};

class Server : public ControlHost {
public:
    explicit Server(ServerConfig config);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Prepares the directory, refuses one another simulator serves, removes
    // stale sockets, builds the interfaces and listens on every socket.
    bool Listen(std::string& error);
    // Serves until Stop() or a stop signal; then removes the sockets.
    void Run();

    // Safe from any thread and from a signal handler's point of view: it
    // only writes to a pipe.
    void Stop() override;
    // Makes SIGTERM and SIGINT stop this server.
    void StopOnSignals();

    // ControlHost
    std::vector<Interface*> Interfaces() override;
    std::string EndpointOf(const Interface& iface) override;
    void Unplug(Interface& iface) override;
    bool Replug(Interface& iface, std::string& error) override;
    void PowerCycle(Interface& iface) override;

private:
    struct Endpoint;
    struct Connection;
    struct ControlClient;

    bool Bind(Endpoint& endpoint, std::string& error);
    bool CreateInterfaces(std::string& error);
    bool ClearStaleSockets(std::string& error);
    void AcceptInterface(Endpoint& endpoint);
    void AcceptControl();
    // Reads, answers or drops one control client; false once it is done with.
    bool ServeControl(ControlClient& client, short revents);
    void DropExpiredControlClients();
    int PollTimeout() const;
    size_t OpenConnections(const Endpoint& endpoint) const;
    void Reap(bool all);
    void Shutdown();
    Endpoint* EndpointFor(const Interface& iface);

    ServerConfig config;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::unique_ptr<ControlClient>> controlClients;
    int controlFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    bool listening = false;
    std::atomic<bool> stopRequested{false};
};

}  // namespace coralsim::daemon
