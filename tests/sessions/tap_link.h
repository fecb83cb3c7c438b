// A driver link in front of another that counts the requests reaching the
// interface by category and code, and can make chosen ones fail outright,
// as a cable pulled at that moment would.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "device/link/link.h"
#include "device/wire.h"

namespace sessiontest {

class TapLink : public driver::Link {
public:
    explicit TapLink(driver::Link& inner) : inner(inner) {}

    // Consulted for every request block; true makes that call fail.
    std::function<bool(uint32_t category, uint32_t code)> failWhen;

    int Count(const wire::Op& op) const {
        const auto found = counts.find({op.category, op.code});
        return found == counts.end() ? 0 : found->second;
    }
    int Total() const {
        int total = 0;
        for (const auto& [key, n] : counts) total += n;
        return total;
    }
    void Reset() { counts.clear(); }

    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        std::unique_ptr<driver::Handle> handle = inner.Open(path);
        return handle ? std::make_unique<Tap>(*this, std::move(handle)) : nullptr;
    }

private:
    class Tap : public driver::Handle {
    public:
        Tap(TapLink& link, std::unique_ptr<driver::Handle> handle)
            : link(link), handle(std::move(handle)) {}
        bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                       uint32_t outLength, uint32_t& bytesReturned) override {
            if (code == wire::kCommandCode && inLength >= wire::kHeaderBytes) {
                const uint32_t category = wire::GetWord(in, wire::kWordCategory);
                const uint32_t op = wire::GetWord(in, wire::kWordCode);
                ++link.counts[{category, op}];
                if (link.failWhen && link.failWhen(category, op)) {
                    bytesReturned = 0;
                    return false;
                }
            }
            return handle->IoControl(code, in, inLength, out, outLength, bytesReturned);
        }

    private:
        TapLink& link;
        std::unique_ptr<driver::Handle> handle;
    };

    driver::Link& inner;
    std::map<std::pair<uint32_t, uint32_t>, int> counts;
};

}  // namespace sessiontest
