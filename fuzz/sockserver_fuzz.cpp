// The simulator's side of an interface socket: whatever a client sends is
// framed by the socket protocol and answered by a simulated CB12, as each
// connection thread of the coralsim daemon does. Anyone running as the
// user can connect, so neither the framing nor the request decoding behind
// it may trust a length or a word.
#include <cstdint>

#include "device/link/socket_protocol.h"
#include "fuzz/peer.h"
#include "sim/interface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One interface for the whole run, its flash in memory (a request stream
    // may erase and write it), switched off and on before every input:
    // building one costs more than most request streams. Only the flash
    // carries over, and a read of it is answered the same whatever it holds.
    static coralsim::Interface sim(coralsim::Model::CB12, "01-fuzz");
    sim.PowerCycle();
    const driver::sockproto::IoControlFunction call =
        [](uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
               uint32_t& bytesReturned) {
            return sim.IoControl(code, in, inLength, out, outLength, bytesReturned);
        };
    fuzzing::ScriptedPeer client(data, size);
    driver::sockproto::RequestReader reader;
    while (driver::sockproto::ServeOne(client.Fd(), reader, call)) {}
    return 0;
}
