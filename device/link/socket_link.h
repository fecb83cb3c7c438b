// The driver link over Unix sockets: every interface is a socket served by
// the coralsim daemon (or anything else that speaks the protocol of
// socket_protocol.h). The default link on Linux.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "device/link/link.h"

namespace driver {

class SocketLink : public Link {
public:
    // A server that stops answering fails the call after this long instead of
    // hanging the program; generous, as a flash erase may keep it busy.
    static constexpr std::chrono::seconds kReplyTimeout{10};

    SocketLink();  // the directory of sockproto::EndpointDirectory()
    explicit SocketLink(std::string directory,
                        std::chrono::milliseconds replyTimeout = kReplyTimeout);

    const std::string& Directory() const { return directory; }

    // The sockets of the directory, by name. A missing directory gives an
    // empty set; so does one refused as unsafe, with the reason on stderr
    // (once per link) so a user can see why no interface was found.
    std::unique_ptr<InterfaceSet> Enumerate() override;
    // Connects; null when nothing serves the path or the server runs as
    // another user.
    std::unique_ptr<Handle> Open(const std::string& path) override;

private:
    std::string directory;
    std::chrono::milliseconds replyTimeout;
    std::atomic<bool> refusalReported{false};
};

}  // namespace driver
