// A driver link that passes every call on to another link and keeps the
// mixer requests that went through it, so a test sees exactly what a
// control asked of the interface. A test may also change a reply before
// the device reads it, to answer what the simulator would never say.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "device/wire.h"

namespace stripstest {

struct Request {
    uint32_t category = 0;
    uint32_t code = 0;
    int32_t params[3] = {};  // as sent; a parameter beyond the request's length is 0

    bool Is(const wire::Op& op) const { return category == op.category && code == op.code; }
};

// The mixer operations that change the hardware.
inline bool IsWrite(const Request& r) {
    const wire::Op* writes[] = {&wire::op::kSetMonitorGain, &wire::op::kSetMonitorMute,
                                &wire::op::kSetMonitorSolo, &wire::op::kSetMonitorPan,
                                &wire::op::kSetPipeOutGain, &wire::op::kSetPipeOutMute,
                                &wire::op::kSetBusOutGain,  &wire::op::kSetBusOutMute};
    for (const wire::Op* op : writes)
        if (r.Is(*op)) return true;
    return false;
}

class TapLink : public driver::Link {
public:
    explicit TapLink(driver::Link& inner) : inner(inner) {}

    std::vector<Request> requests;
    // Runs on every reply to a request block, after the interface answered.
    std::function<void(const Request&, uint8_t* reply, uint32_t length)> rewrite;

    std::vector<Request> Writes() const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (IsWrite(r)) out.push_back(r);
        return out;
    }

    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        std::unique_ptr<driver::Handle> handle = inner.Open(path);
        if (!handle) return nullptr;
        return std::make_unique<TapHandle>(*this, std::move(handle));
    }

private:
    class TapHandle : public driver::Handle {
    public:
        TapHandle(TapLink& tap, std::unique_ptr<driver::Handle> inner)
            : tap(tap), inner(std::move(inner)) {}
        bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                       uint32_t outLength, uint32_t& bytesReturned) override {
            const bool block = code == wire::kCommandCode && inLength >= 28;
            Request r;
            if (block) {
                const auto* bytes = static_cast<const uint8_t*>(in);
                r.category = wire::GetWord(bytes, wire::kWordCategory);
                r.code = wire::GetWord(bytes, wire::kWordCode);
                for (size_t i = 0; i < 3; ++i)
                    if ((wire::kWordParam1 + i + 1) * 4 <= inLength)
                        r.params[i] = int32_t(wire::GetWord(bytes, wire::kWordParam1 + i));
                tap.requests.push_back(r);
            }
            const bool ok = inner->IoControl(code, in, inLength, out, outLength, bytesReturned);
            if (block && ok && tap.rewrite) tap.rewrite(r, static_cast<uint8_t*>(out), outLength);
            return ok;
        }

    private:
        TapLink& tap;
        std::unique_ptr<driver::Handle> inner;
    };

    driver::Link& inner;
};

}  // namespace stripstest
