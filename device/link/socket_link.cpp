#include "device/link/socket_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "device/link/socket_protocol.h"

namespace driver {

namespace {

// One connection. Its own lock keeps the request/reply pairs of two threads
// from interleaving on the stream, as the driver serialises calls on one
// handle; after a broken exchange the connection is closed for good, so
// every later call fails at once.
class SocketHandle : public Handle {
public:
    explicit SocketHandle(int fd) : fd(fd) {}
    ~SocketHandle() override { Drop(); }

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        std::lock_guard lock(mutex);
        bytesReturned = 0;
        if (fd < 0) return false;
        bool ok = false;
        switch (sockproto::Exchange(fd, code, in, inLength, out, outLength, ok, bytesReturned)) {
        case sockproto::ExchangeResult::Done:
            return ok;
        case sockproto::ExchangeResult::Refused:
            return false;
        case sockproto::ExchangeResult::ConnectionLost:
            Drop();
            return false;
        }
        return false;
    }

private:
    void Drop() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    std::mutex mutex;
    int fd;
};

void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

SocketLink::SocketLink() : SocketLink(sockproto::EndpointDirectory()) {}

SocketLink::SocketLink(std::string directory, std::chrono::milliseconds replyTimeout)
    : directory(std::move(directory)), replyTimeout(replyTimeout) {}

std::unique_ptr<InterfaceSet> SocketLink::Enumerate() {
    std::vector<std::string> paths;
    std::string error;
    if (sockproto::PrepareDirectory(directory, false, error)) {
        paths = sockproto::ListEndpoints(directory);
    } else if (Exists(directory) && !refusalReported.exchange(true)) {
        // No daemon running is the ordinary "no interface" case and says
        // nothing; a directory refused as unsafe is worth a line.
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return std::make_unique<PathList>(std::move(paths));
}

std::unique_ptr<Handle> SocketLink::Open(const std::string& path) {
    const int fd = sockproto::ConnectEndpoint(path);
    if (fd < 0) return nullptr;
    if (!sockproto::PeerIsCurrentUser(fd)) {
        ::close(fd);
        return nullptr;
    }
    SetTimeouts(fd, replyTimeout);
    return std::make_unique<SocketHandle>(fd);
}

Link& DefaultLink() {
    static SocketLink link;
    return link;
}

}  // namespace driver
