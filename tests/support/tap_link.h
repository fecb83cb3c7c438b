// A driver link in front of another: every io-control that passes is kept
// (its kind, category, code, parameters and bytes) so a test sees exactly
// what was asked of the interface and in which order, and a test's hooks
// may fail a request, answer it in the interface's place, change it on its
// way out, or change the reply on its way back. Safe to use from a worker
// thread: the record is locked and the hooks run outside the lock, on the
// calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "device/wire.h"

namespace testsupport {

// One io-control as the device sent it.
struct Request {
    uint32_t ioControl = 0;  // wire::kCommandCode or wire::kDriverControlCode
    uint32_t category = 0;   // a block's category; 0 for a driver-control record
    uint32_t code = 0;       // a block's operation; a driver-control record's function
    // A block's words 7, 8, 9 (0 beyond what was sent); a driver-control
    // record's argument word, then 0, 0.
    int32_t params[3] = {};
    std::vector<uint8_t> bytes;

    bool IsBlock() const { return ioControl == wire::kCommandCode && bytes.size() >= wire::kHeaderBytes; }
    bool Is(uint32_t blockCategory, uint32_t blockCode) const {
        return IsBlock() && category == blockCategory && code == blockCode;
    }
    bool Is(const wire::Op& op) const { return Is(op.category, op.code); }
    bool IsDriverFunction(uint32_t function) const {
        return ioControl == wire::kDriverControlCode && code == function;
    }
};

// What a request hook did with a request.
enum class Verdict {
    Pass,      // send it on (as the hook may have changed it)
    Fail,      // the call fails, as a cable pulled at that moment would
    Answered,  // the hook filled the reply; the interface never sees it
};

class TapLink : public driver::Link {
public:
    // Runs before a request goes on. `sent` holds the bytes the interface
    // will get and may be changed; `reply` is the caller's output buffer of
    // `outLength` bytes, which an answering hook fills.
    using RequestHook = std::function<Verdict(const Request& request, std::vector<uint8_t>& sent,
                                              uint8_t* reply, uint32_t outLength)>;
    // Runs after the interface answered a call that did not fail, on the
    // `length` bytes it returned.
    using ReplyHook = std::function<void(const Request& request, uint8_t* reply, uint32_t length)>;

    explicit TapLink(driver::Link& inner) : inner(inner) {}

    // Each replaces the hook set before; an empty one removes it.
    void OnRequest(RequestHook hook);
    void OnReply(ReplyHook hook);
    // A request hook that fails the requests `fail` picks and passes the rest.
    void FailWhen(std::function<bool(const Request&)> fail);

    // Every io-control so far, in order.
    std::vector<Request> Requests() const;
    // The block requests only.
    std::vector<Request> Blocks() const;
    // The block requests of one operation, in order.
    std::vector<Request> Sent(const wire::Op& op) const { return Sent(op.category, op.code); }
    std::vector<Request> Sent(uint32_t category, uint32_t code) const;
    // The driver-control records of one function, in order.
    std::vector<Request> SentDriverFunction(uint32_t function) const;
    int Count(const wire::Op& op) const { return int(Sent(op).size()); }
    void Clear();

    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override;

    // For the handles.
    bool Pass(driver::Handle& handle, uint32_t ioControl, const void* in, uint32_t inLength,
              void* out, uint32_t outLength, uint32_t& bytesReturned);

private:
    std::vector<Request> Matching(const std::function<bool(const Request&)>& keep) const;

    driver::Link& inner;
    mutable std::mutex mutex;
    std::vector<Request> requests;
    // Shared, so a hook keeps its own state (a counter) across calls.
    std::shared_ptr<RequestHook> requestHook;
    std::shared_ptr<ReplyHook> replyHook;
};

// A choice that is true for the `nth` (from 1) block request of this
// category and code it is shown, and for no other request.
std::function<bool(const Request&)> NthOf(uint32_t category, uint32_t code, int nth);
inline std::function<bool(const Request&)> NthOf(const wire::Op& op, int nth) {
    return NthOf(op.category, op.code, nth);
}

}  // namespace testsupport
