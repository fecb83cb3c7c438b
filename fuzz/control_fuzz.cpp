// coralsim's control socket on both ends: the simulator reading a command
// and running it against its interfaces, and `coralsim ctl` reading the
// answer. Both read lengths from the stream before anything else.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/peer.h"
#include "sim/daemon/control.h"
#include "sim/daemon/control_protocol.h"
#include "sim/interface.h"

namespace {

using namespace coralsim;

// The simulator's two interfaces, kept for the whole run (building one
// costs more than a command) and brought back to a plain powered-on state
// with no pending fault before every input.
class Host : public daemon::ControlHost {
public:
    void Reset() {
        for (Interface* iface : Interfaces()) {
            iface->Replug();
            iface->InjectBusy(0, BusyKind::Driver);
            iface->InjectFailures(0);
            iface->SetFlashDelay(std::chrono::milliseconds(0));
            iface->StopTrace();
            iface->PowerCycle();
        }
    }

    std::vector<Interface*> Interfaces() override { return {&cb8, &cb12}; }
    std::string EndpointOf(const Interface& iface) override { return "/fuzz/" + iface.Name() + ".sock"; }
    void Unplug(Interface& iface) override { iface.Unplug(); }
    bool Replug(Interface& iface, std::string&) override {
        iface.Replug();
        return true;
    }
    void PowerCycle(Interface& iface) override { iface.PowerCycle(); }
    void Stop() override {}

private:
    // Flash in memory: the commands may not touch a file of the user's.
    Interface cb8{Model::CB8, "01-cb8"};
    Interface cb12{Model::CB12, "02-cb12"};
};

// `trace NAME FILE` appends to any file the command names; that is the
// user's own right on their own simulator, but no business of a fuzzer.
bool WritesAFile(const std::vector<std::string>& words) {
    return words.size() == 3 && words[0] == "trace" && words[2] != "off";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzzing::ScriptedPeer client(data, size);
        std::vector<std::string> words;
        if (daemon::ReadControlRequest(client.Fd(), words) && !WritesAFile(words)) {
            if (words.size() > daemon::kMaxControlWords) __builtin_trap();
            for (const std::string& word : words)
                if (word.size() > daemon::kMaxControlWordBytes) __builtin_trap();
            static Host host;
            host.Reset();
            daemon::WriteControlReply(client.Fd(), daemon::RunControl(host, words));
        }
    }
    {
        fuzzing::ScriptedPeer simulator(data, size);
        daemon::ControlReply reply;
        if (daemon::ReadControlReply(simulator.Fd(), reply) &&
            reply.text.size() > daemon::kMaxControlReplyBytes)
            __builtin_trap();
    }
    return 0;
}
