#include "fuzz/peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace fuzzing {

ScriptedPeer::ScriptedPeer(const uint8_t* data, size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    nearFd = fds[0];
    farFd = fds[1];
    thread = std::thread([this, data, size] { Run(data, size); });
}

ScriptedPeer::~ScriptedPeer() {
    if (nearFd >= 0) ::close(nearFd);
    if (thread.joinable()) thread.join();
    if (farFd >= 0) ::close(farFd);
}

// Sends while there is input left and drains at the same time; after the
// last byte the write side is shut, so a reader of the near end sees the
// end of the stream instead of waiting for more.
void ScriptedPeer::Run(const uint8_t* data, size_t size) {
    size_t sent = 0;
    if (size == 0) ::shutdown(farFd, SHUT_WR);
    char sink[65536];
    for (;;) {
        pollfd p{farFd, short(POLLIN | (sent < size ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (sent < size && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(farFd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += size_t(n);
            if (n < 0 && errno != EAGAIN && errno != EINTR) sent = size;  // near end gone
            if (sent == size) ::shutdown(farFd, SHUT_WR);
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(farFd, sink, sizeof sink, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        }
    }
}

}  // namespace fuzzing
