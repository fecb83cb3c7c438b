// The client's side: the device layer over the socket link, reading
// whatever a server answers. The replies of every connection come from one
// stream, in the order the requests go out: the device list reading the
// capabilities and driver information, then the console's first requests
// after opening. A bridge to hardware or a broken server may answer
// anything; a reply must never write past a buffer or wedge the program.
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "device/link/link.h"
#include "device/link/socket_protocol.h"
#include "device/velk1394.h"
#include "fuzz/peer.h"

namespace {

namespace sp = driver::sockproto;

// The socket link's handle over a connection that shares the scripted
// server: same exchange, same rule that a broken exchange closes it.
class StreamHandle : public driver::Handle {
public:
    explicit StreamHandle(int fd) : fd(fd) {}
    ~StreamHandle() override {
        if (fd >= 0) ::close(fd);
    }
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        bytesReturned = 0;
        if (fd < 0) return false;
        bool ok = false;
        const auto result = sp::Exchange(fd, code, in, inLength, out, outLength, ok, bytesReturned);
        if (result == sp::ExchangeResult::ConnectionLost) {
            ::close(fd);
            fd = -1;
        }
        if (bytesReturned > outLength) __builtin_trap();
        return result == sp::ExchangeResult::Done && ok;
    }

private:
    int fd;
};

class StreamLink : public driver::Link {
public:
    explicit StreamLink(int fd) : fd(fd) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override {
        return std::make_unique<driver::PathList>(std::vector<std::string>{"fuzz.sock"});
    }
    std::unique_ptr<driver::Handle> Open(const std::string&) override {
        const int copy = ::dup(fd);
        if (copy < 0) return nullptr;
        // A stalled stream fails the call instead of hanging the run.
        const timeval limit{1, 0};
        ::setsockopt(copy, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return std::make_unique<StreamHandle>(copy);
    }

private:
    int fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::ScriptedPeer server(data, size);
    if (server.Fd() < 0) return 0;
    StreamLink link(server.Fd());
    CVelk1394List list(link);
    CVelk1394* device = list.GetDevice(0);
    if (!device) return 0;
    device->Open();
    int32_t value = 0, source = 0, rate = 0;
    device->GetMeters();
    device->GetMonitorGain(0, 0, value);
    device->GetClock(source, rate);
    device->GetFlags(value);
    uint32_t words[wire::kFlashMaxWords];
    uint32_t result = 0;
    device->ReadFlash(wire::kSessionSector, wire::kFlashMaxWords, words, result);
    int ready = 0;
    device->GetFlashReady(ready);
    device->GetDriverInfo();
    device->Close();
    return 0;
}
