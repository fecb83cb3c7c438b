// Servers for the socket link tests: one that serves a FakeDriver as the
// coralsim daemon would, and one that runs a hand-written (misbehaving)
// conversation on each connection it accepts.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/device/fake_driver.h"

class SocketServer {
public:
    using Conversation = std::function<void(int fd)>;

    // Listens at `path` and runs `conversation` on every accepted connection,
    // each on its own thread; the connection is closed when it returns.
    SocketServer(std::string path, Conversation conversation);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // Stops listening and cuts every connection, leaving the socket file:
    // what a daemon that died leaves behind.
    void Stop();
    int Accepted() const { return accepted; }

private:
    void AcceptLoop();

    std::string path;
    Conversation conversation;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::mutex mutex;
    std::vector<int> connections;
    std::vector<std::thread> threads;
    std::thread acceptor;
};

// Serves `driver` with the protocol's own server helpers until the peer
// closes; refuses peers of another user as the daemon does.
SocketServer::Conversation ServeDriver(FakeDriver& driver);
