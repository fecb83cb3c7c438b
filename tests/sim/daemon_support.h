// A coralsim server running in-process on its own thread, in a private
// directory, with helpers to reach it as clients do.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "device/link/socket_protocol.h"
#include "sim/daemon/control_protocol.h"
#include "sim/daemon/server.h"
#include "sim_support.h"

namespace simtest {

namespace sp = driver::sockproto;

// The constructor calls Listen and starts a thread running server.Run only when Listen succeeds,
// so a failed Listen records a non-fatal expectation with its error and leaves no thread. Stop
// calls server.Stop and then joins only a thread that was started. The destructor calls Stop
// again, so explicit Stop calls are followed by a second one.
class RunningServer {
public:
    RunningServer(const std::filesystem::path& root, std::vector<coralsim::Model> models)
        : dir((root / "run").string()),
          server({dir, (root / "state").string(), std::move(models)}) {
        std::string error;
        listening = server.Listen(error);
        EXPECT_TRUE(listening) << error;
        if (listening) thread = std::thread([this] { server.Run(); });
    }
    ~RunningServer() { Stop(); }
    void Stop() {
        server.Stop();
        if (thread.joinable()) thread.join();
    }
    // A failed SendControl is recorded as a non-fatal expectation, and the default-constructed
    // reply is returned, so callers then compare a default status.
    coralsim::daemon::ControlReply Ctl(const std::vector<std::string>& words) {
        coralsim::daemon::ControlReply reply;
        std::string error;
        EXPECT_TRUE(coralsim::daemon::SendControl(dir, words, reply, error)) << error;
        return reply;
    }
    std::string Endpoint(const std::string& name) const { return sp::EndpointPath(dir, name); }

    const std::string dir;
    coralsim::daemon::Server server;
    bool listening = false;

private:
    std::thread thread;
};

// A connection to one interface endpoint.
class Client {
public:
    explicit Client(const std::string& path) : fd(sp::ConnectEndpoint(path)) {}
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Connected() const { return fd >= 0; }
    int Fd() const { return fd; }

    // One block operation; Done only when the exchange worked and the
    // interface carried the request out.
    sp::ExchangeResult Send(const wire::Op& op, std::initializer_list<uint32_t> params,
                            std::vector<uint8_t>& block, bool& ok) {
        // One zeroed block serves as both input and output: the first op.sent bytes carry the
        // size, category, code and parameter words, and the reply is written back over them.
        // Parameters fill consecutive words from kWordParam1.
        block.assign(wire::kBlockBytes, 0);
        wire::PutWord(block.data(), wire::kWordSize, op.sizeWord);
        wire::PutWord(block.data(), wire::kWordCategory, op.category);
        wire::PutWord(block.data(), wire::kWordCode, op.code);
        size_t word = wire::kWordParam1;
        for (uint32_t value : params) wire::PutWord(block.data(), word++, value);
        uint32_t bytes = 0;
        // The returned byte count is discarded; callers learn success from the result and from ok.
        return sp::Exchange(fd, wire::kCommandCode, block.data(), op.sent, block.data(), op.out, ok,
                            bytes);
    }

private:
    int fd;
};

}  // namespace simtest
