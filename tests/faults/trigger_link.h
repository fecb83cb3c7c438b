// A driver link that passes every request on and, just before the n-th
// block request of one operation goes out, runs a fault: an unplug, a
// power cycle, busy answers. The fault then strikes at one exact point of
// a sequence (the 17th block of a flash store, the 100th word write of an
// update) instead of wherever a timer happens to land.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "device/link/link.h"
#include "device/wire.h"

namespace faulttest {

class TriggerLink : public driver::Link {
public:
    explicit TriggerLink(driver::Link& inner) : inner(inner) {}

    // Runs `fault` once, before the `nth` request of `op` (counted from 1).
    void Arm(const wire::Op& op, int nth, std::function<void()> fault) {
        std::lock_guard lock(mutex);
        armed = Armed{op.category, op.code, nth, 0, std::move(fault)};
    }
    bool Fired() const {
        std::lock_guard lock(mutex);
        return fired;
    }

    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        auto handle = inner.Open(path);
        return handle ? std::make_unique<Watched>(*this, std::move(handle)) : nullptr;
    }

private:
    struct Armed {
        uint32_t category = 0;
        uint32_t code = 0;
        int nth = 0;
        int seen = 0;
        std::function<void()> fault;
    };

    class Watched : public driver::Handle {
    public:
        Watched(TriggerLink& owner, std::unique_ptr<driver::Handle> inner)
            : owner(owner), inner(std::move(inner)) {}
        bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                       uint32_t outLength, uint32_t& bytesReturned) override {
            if (code == wire::kCommandCode && inLength >= wire::kHeaderBytes) owner.Observe(in);
            return inner->IoControl(code, in, inLength, out, outLength, bytesReturned);
        }

    private:
        TriggerLink& owner;
        std::unique_ptr<driver::Handle> inner;
    };

    void Observe(const void* request) {
        const auto* bytes = static_cast<const uint8_t*>(request);
        std::function<void()> fault;
        {
            std::lock_guard lock(mutex);
            if (fired || !armed.fault) return;
            if (wire::GetWord(bytes, wire::kWordCategory) != armed.category ||
                wire::GetWord(bytes, wire::kWordCode) != armed.code)
                return;
            if (++armed.seen < armed.nth) return;
            fired = true;
            fault = std::move(armed.fault);
        }
        fault();
    }

    driver::Link& inner;
    mutable std::mutex mutex;
    Armed armed;
    bool fired = false;
};

}  // namespace faulttest
