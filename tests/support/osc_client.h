// An OSC client for the tests, on liblo: sends from its own UDP port (so
// answers and feedback come back to it) and keeps every message it gets.
// Header only; link coralbeam_remote (its argument reader, and liblo).
#pragma once

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/remote/oscargs.h"

namespace testsupport {

// A loopback port of this socket type (SOCK_DGRAM, SOCK_STREAM) that was
// free a moment ago.
inline uint16_t FreeLoopbackPort(int type) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A UDP port (the OSC remote's), and a TCP port (the browser remote's).
inline uint16_t FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }
inline uint16_t FreeTcpPort() { return FreeLoopbackPort(SOCK_STREAM); }

class OscClient {
public:
    struct Received {
        std::string path;
        std::string types;
        std::vector<float> floats;
        std::vector<int32_t> ints;
        std::vector<std::string> strings;
    };

    OscClient() : server(lo_server_new_with_proto(nullptr, LO_UDP, nullptr)) {
        if (server) lo_server_add_method(server, nullptr, nullptr, &OscClient::Take, this);
    }
    ~OscClient() {
        if (target) lo_address_free(target);
        if (server) lo_server_free(server);
    }
    OscClient(const OscClient&) = delete;
    OscClient& operator=(const OscClient&) = delete;

    bool Ready() const { return server != nullptr; }
    int Port() const { return server ? lo_server_get_port(server) : 0; }
    void To(uint16_t port) {
        if (target) lo_address_free(target);
        target = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    }
    // Sends `m` (taken) to the target from this client's port.
    void Send(const std::string& path, lo_message m = nullptr) {
        if (!m) m = lo_message_new();
        lo_send_message_from(target, server, path.c_str(), m);
        lo_message_free(m);
    }
    void SendFloat(const std::string& path, float f) {
        lo_message m = lo_message_new();
        lo_message_add_float(m, f);
        Send(path, m);
    }
    void SendInt(const std::string& path, int32_t i) {
        lo_message m = lo_message_new();
        lo_message_add_int32(m, i);
        Send(path, m);
    }
    // Takes what has arrived, without waiting.
    void Poll() {
        while (server && lo_server_recv_noblock(server, 0) > 0) {
        }
    }
    std::vector<Received> At(const std::string& path) const {
        std::vector<Received> found;
        for (const Received& r : received)
            if (r.path == path) found.push_back(r);
        return found;
    }

    std::vector<Received> received;

private:
    static int Take(const char* path, const char* types, lo_arg** argv, int argc, lo_message,
                    void* self) {
        Received r{path, types ? types : "", {}, {}, {}};
        for (int i = 0; i < argc; ++i) {
            const remote::OscValue value = remote::ReadOscArg(r.types[size_t(i)], argv[i]);
            if (const auto* f = std::get_if<float>(&value)) r.floats.push_back(*f);
            else if (const auto* n = std::get_if<int32_t>(&value)) r.ints.push_back(*n);
            else if (const auto* s = std::get_if<std::string_view>(&value)) r.strings.emplace_back(*s);
        }
        static_cast<OscClient*>(self)->received.push_back(std::move(r));
        return 0;
    }

    lo_server server;
    lo_address target = nullptr;
};

}  // namespace testsupport
