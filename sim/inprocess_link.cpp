#include "sim/inprocess_link.h"

#include <atomic>
#include <vector>

#include "sim/interface.h"

namespace driver {

namespace {

// A handle to a surprise-removed device stays dead even when the device
// comes back: the driver has to be opened afresh.
class InProcessHandle : public Handle {
public:
    explicit InProcessHandle(coralsim::Interface& interface) : interface(interface) {}

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        bytesReturned = 0;
        if (inLength > 0 && !in) return false;
        if (removed || !interface.Plugged()) {
            removed = true;
            return false;
        }
        // The driver sees its own copy of the input, as the system buffer of
        // a buffered call gives it, so input and output may be one block.
        const auto* bytes = static_cast<const uint8_t*>(in);
        std::vector<uint8_t> input(bytes, bytes + inLength);
        return interface.IoControl(code, input.data(), inLength, out, outLength, bytesReturned);
    }

private:
    coralsim::Interface& interface;
    std::atomic<bool> removed{false};
};

}  // namespace

InProcessLink::InProcessLink(std::vector<coralsim::Interface*> interfaces)
    : interfaces(std::move(interfaces)) {}

std::string InProcessLink::PathOf(const coralsim::Interface& interface) {
    return kPathPrefix + interface.Name();
}

std::unique_ptr<InterfaceSet> InProcessLink::Enumerate() {
    std::vector<std::string> paths;
    for (const auto* interface : interfaces) paths.push_back(PathOf(*interface));
    return std::make_unique<PathList>(std::move(paths));
}

std::unique_ptr<Handle> InProcessLink::Open(const std::string& path) {
    for (auto* interface : interfaces)
        if (PathOf(*interface) == path)
            return interface->Plugged() ? std::make_unique<InProcessHandle>(*interface) : nullptr;
    return nullptr;
}

}  // namespace driver
