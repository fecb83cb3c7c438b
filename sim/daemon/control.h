// The commands of `coralsim ctl`, run inside the simulator against the
// interfaces it serves.
#pragma once

#include <string>
#include <vector>

#include "sim/daemon/control_protocol.h"
#include "sim/interface.h"

namespace coralsim::daemon {

// What the commands act on; the server implements it.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual std::vector<Interface*> Interfaces() = 0;
    virtual std::string EndpointOf(const Interface& iface) = 0;
    // Unplug and replug also close or reopen the interface's endpoint.
    virtual void Unplug(Interface& iface) = 0;
    virtual bool Replug(Interface& iface, std::string& error) = 0;
    // Off and on again: the open connections drop, as the interface leaves
    // the bus for a moment, and the mixer comes back in its power-on state.
    virtual void PowerCycle(Interface& iface) = 0;
    virtual void Stop() = 0;
};

ControlReply RunControl(ControlHost& host, const std::vector<std::string>& words);

}  // namespace coralsim::daemon
