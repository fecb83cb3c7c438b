/*
 * Runs a Unix-domain stream socket server for the socket link tests. The constructor binds and
 * listens at the path and starts an accept thread; each accepted connection gets its own thread
 * running the conversation, after which the connection is shut down but its descriptor kept until
 * Stop. Stop, called directly or by the destructor, wakes the accept loop, cuts every connection,
 * joins all threads and closes the descriptors. ServeDriver builds a conversation that answers
 * socket-protocol requests from a FakeDriver held by reference, so the driver must outlive the
 * server.
 */
#include "tests/device/fake_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "device/link/socket_protocol.h"

SocketServer::SocketServer(std::string path, Conversation conversation)
    : path(std::move(path)), conversation(std::move(conversation)) {
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path is cut short; the zeroed address keeps the last byte as the
    // terminator.
    std::strncpy(address.sun_path, this->path.c_str(), sizeof address.sun_path - 1);
    // Bind and listen failures are recorded as test failures without ending construction.
    EXPECT_EQ(0, ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    EXPECT_EQ(0, ::listen(listenFd, 8));
    acceptor = std::thread([this] { AcceptLoop(); });
}

SocketServer::~SocketServer() {
    Stop();
    ::unlink(path.c_str());
}

void SocketServer::AcceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is retried unless Stop has begun, which is how the loop ends once the
        // listening socket is shut down.
        if (fd < 0) {
            if (stopping) return;
            continue;
        }
        // The lock makes the stopping check and the registration one step against Stop's swap: a
        // connection is either registered before Stop collects the threads or closed here.
        std::lock_guard lock(mutex);
        if (stopping) {
            ::close(fd);
            return;
        }
        ++accepted;
        connections.push_back(fd);
        // The thread shuts the connection down when the conversation returns, so the peer sees end
        // of stream; closing the descriptor is left to Stop.
        threads.emplace_back([this, fd] {
            conversation(fd);
            ::shutdown(fd, SHUT_RDWR);
        });
    }
}

void SocketServer::Stop() {
    // Only the first call goes on, so the destructor after an explicit Stop does nothing more.
    if (stopping.exchange(true)) return;
    ::shutdown(listenFd, SHUT_RDWR);  // wakes the blocked accept
    // The acceptor is joined before the listening descriptor is closed, so accept never runs on a
    // closed descriptor.
    acceptor.join();
    ::close(listenFd);
    std::vector<std::thread> running;
    {
        std::lock_guard lock(mutex);
        for (int fd : connections) ::shutdown(fd, SHUT_RDWR);
        // Threads are taken out under the lock and joined outside it.
        running.swap(threads);
    }
    for (auto& thread : running) thread.join();
    // Descriptors are closed only after every conversation thread has ended, so no thread uses a
    // closed or reused descriptor number.
    for (int fd : connections) ::close(fd);
    connections.clear();
}

SocketServer::Conversation ServeDriver(FakeDriver& driver) {
    return [&driver](int fd) {
        // A peer of another user gets no answer; the server thread then shuts the connection down.
        if (!driver::sockproto::PeerIsCurrentUser(fd)) return;
        const auto call = [&driver](uint32_t code, const void* in, uint32_t inLength, void* out,
                                    uint32_t outLength, uint32_t& bytesReturned) {
            return driver.Answer(code, static_cast<const uint8_t*>(in), inLength,
                                 static_cast<uint8_t*>(out), outLength, bytesReturned);
        };
        driver::sockproto::RequestReader reader;
        // Serves requests one at a time until ServeOne reports false.
        while (driver::sockproto::ServeOne(fd, reader, call)) {
        }
    };
}
