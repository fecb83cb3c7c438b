// A driver link in front of another: it notes every request that passes
// (so a test can tell what was sent, and in which order) and can rewrite
// fields of the capabilities and driver information replies, to stand for
// an interface or driver the simulator is not (another clock-source mask,
// other version words, another buffer range).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "device/wire.h"

namespace settingstest {

struct Request {
    uint32_t ioControl = 0;
    // Block requests: category and code. Driver-control requests: category
    // kDriverControl and the function as code.
    uint32_t category = 0;
    uint32_t code = 0;
    int32_t params[3] = {};  // words 7, 8, 9 of a block; word 3 of a driver-control record

    bool Is(const wire::Op& op) const {
        return ioControl == wire::kCommandCode && category == op.category && code == op.code;
    }
    bool IsDriverFunction(uint32_t function) const {
        return ioControl == wire::kDriverControlCode && code == function;
    }
};

struct Rewrites {
    std::optional<uint32_t> clockSources{};
    std::optional<std::string> modelName{};
    std::optional<uint32_t> firmwareVersion{};
    std::optional<uint32_t> firmwareVersion2{};
    std::optional<uint32_t> driverVersion{};
    std::optional<uint32_t> minBufferSize{};
    std::optional<uint32_t> maxBufferSize{};
};

class TappedLink : public driver::Link {
public:
    TappedLink(driver::Link& inner, Rewrites rewrites) : inner(inner), rewrites(std::move(rewrites)) {}

    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override;

    const std::vector<Request>& Requests() const { return requests; }
    void ClearRequests() { requests.clear(); }
    // The requests of the operation `op`, in order.
    std::vector<Request> Sent(const wire::Op& op) const;
    std::vector<Request> SentDriverFunction(uint32_t function) const;

    // For the handles.
    void Note(uint32_t ioControl, const void* in, uint32_t inLength);
    void Rewrite(uint32_t ioControl, const void* in, void* out, uint32_t bytesReturned) const;

private:
    driver::Link& inner;
    Rewrites rewrites;
    std::vector<Request> requests;
};

}  // namespace settingstest
