// The driver link straight into simulated interfaces of this process, for
// tests: no sockets, no daemon. Interfaces are listed in the order given,
// as "inproc:<name>".
#pragma once

#include <string>
#include <vector>

#include "device/link/link.h"

namespace coralsim {
class Interface;
}

namespace driver {

class InProcessLink : public Link {
public:
    static constexpr const char* kPathPrefix = "inproc:";

    // The interfaces are not owned and must outlive the link and its handles.
    explicit InProcessLink(std::vector<coralsim::Interface*> interfaces);

    static std::string PathOf(const coralsim::Interface& simulated);

    // Lists unplugged interfaces too: like the driver's device class, they
    // are found but cannot be opened.
    std::unique_ptr<InterfaceSet> Enumerate() override;
    // Null for an unknown path or an unplugged interface.
    std::unique_ptr<Handle> Open(const std::string& path) override;

private:
    std::vector<coralsim::Interface*> interfaces;
};

}  // namespace driver
