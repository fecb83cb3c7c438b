/*
 * Wraps each handle the inner link opens so that every io-control goes through TapLink::Pass. Pass
 * parses the request into a Request, appends it to the record under the mutex, and copies the two
 * hook pointers. After the lock is released it runs the request hook, then the inner handle, then
 * the reply hook. The query methods return filtered copies of the record. NthOf builds a counting
 * predicate for FailWhen.
 */
#include "tests/support/tap_link.h"

#include <algorithm>

namespace testsupport {
namespace {

// Owns the inner handle but only refers to the TapLink, so the TapLink must outlive every handle
// it opened.
class TapHandle : public driver::Handle {
public:
    TapHandle(TapLink& tap, std::unique_ptr<driver::Handle> inner)
        : tap(tap), inner(std::move(inner)) {}

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        return tap.Pass(*inner, code, in, inLength, out, outLength, bytesReturned);
    }

private:
    TapLink& tap;
    std::unique_ptr<driver::Handle> inner;
};

// Reads word `word` only when all four of its bytes lie inside the buffer. With 30 bytes, word 7
// needs (7+1)*4 = 32 > 30 and gives 0, so a short block yields zero fields instead of reading past
// the end.
int32_t WordOr0(const std::vector<uint8_t>& bytes, size_t word) {
    return (word + 1) * 4 <= bytes.size() ? int32_t(wire::GetWord(bytes.data(), word)) : 0;
}

Request Parse(uint32_t ioControl, const void* in, uint32_t inLength) {
    Request r;
    r.ioControl = ioControl;
    const auto* bytes = static_cast<const uint8_t*>(in);
    // The whole input is copied; only the two known codes are split into fields, and any other
    // code keeps category, code and params at zero.
    r.bytes.assign(bytes, bytes + inLength);
    if (ioControl == wire::kCommandCode) {
        r.category = uint32_t(WordOr0(r.bytes, wire::kWordCategory));
        r.code = uint32_t(WordOr0(r.bytes, wire::kWordCode));
        for (size_t i = 0; i < 3; ++i) r.params[i] = WordOr0(r.bytes, wire::kWordParam1 + i);
    } else if (ioControl == wire::kDriverControlCode) {
        r.code = uint32_t(WordOr0(r.bytes, wire::kControlWordFunction));
        // A driver-control record fills code and params[0] only; params[1] and params[2] keep
        // their zero.
        r.params[0] = WordOr0(r.bytes, wire::kControlWordArgument);
    }
    return r;
}

}  // namespace

std::unique_ptr<driver::Handle> TapLink::Open(const std::string& path) {
    std::unique_ptr<driver::Handle> handle = inner.Open(path);
    // A failed open of the inner link is passed on as null rather than wrapped.
    return handle ? std::make_unique<TapHandle>(*this, std::move(handle)) : nullptr;
}

void TapLink::OnRequest(RequestHook hook) {
    std::lock_guard lock(mutex);
    // An empty function is stored as a null pointer, so Pass can skip the hook with one test.
    requestHook = hook ? std::make_shared<RequestHook>(std::move(hook)) : nullptr;
}

void TapLink::OnReply(ReplyHook hook) {
    std::lock_guard lock(mutex);
    replyHook = hook ? std::make_shared<ReplyHook>(std::move(hook)) : nullptr;
}

void TapLink::FailWhen(std::function<bool(const Request&)> fail) {
    if (!fail) {
        OnRequest(nullptr);
        return;
    }
    // This replaces whatever OnRequest set, and a later OnRequest replaces it; the hook never
    // touches `sent` or the reply.
    OnRequest([fail = std::move(fail)](const Request& r, std::vector<uint8_t>&, uint8_t*, uint32_t) {
        return fail(r) ? Verdict::Fail : Verdict::Pass;
    });
}

// The request is kept before the call: the caller's block is often the
// reply buffer too, and the interface may be given changed bytes.
bool TapLink::Pass(driver::Handle& handle, uint32_t ioControl, const void* in, uint32_t inLength,
                   void* out, uint32_t outLength, uint32_t& bytesReturned) {
    const Request request = Parse(ioControl, in, inLength);
    std::shared_ptr<RequestHook> before;
    std::shared_ptr<ReplyHook> after;
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        // The copied shared pointers keep the hooks alive for this call even if another thread
        // replaces them meanwhile.
        before = requestHook;
        after = replyHook;
    }
    // Hooks change this copy, never the caller's input or the recorded request.
    std::vector<uint8_t> sent = request.bytes;
    auto* reply = static_cast<uint8_t*>(out);
    switch (before ? (*before)(request, sent, reply, outLength) : Verdict::Pass) {
        case Verdict::Fail: bytesReturned = 0; return false;
        // An answering hook is taken to have filled the whole output buffer.
        case Verdict::Answered: bytesReturned = outLength; return true;
        case Verdict::Pass: break;
    }
    // When the inner call fails, the reply hook is skipped and bytesReturned is left as the inner
    // handle set it.
    if (!handle.IoControl(ioControl, sent.data(), inLength, out, outLength, bytesReturned)) return false;
    // The reply hook is given the request as recorded, before any change the request hook made to
    // `sent`.
    if (after) (*after)(request, reply, bytesReturned);
    return true;
}

std::vector<Request> TapLink::Requests() const {
    std::lock_guard lock(mutex);
    // A copy, so a caller can walk it while other threads keep appending.
    return requests;
}

std::vector<Request> TapLink::Matching(const std::function<bool(const Request&)>& keep) const {
    std::lock_guard lock(mutex);
    std::vector<Request> found;
    // The lock is held while `keep` runs, so a predicate that calls back into this TapLink would
    // lock the same non-recursive mutex again.
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found), keep);
    return found;
}

std::vector<Request> TapLink::Blocks() const {
    return Matching([](const Request& r) { return r.IsBlock(); });
}

std::vector<Request> TapLink::Sent(uint32_t category, uint32_t code) const {
    return Matching([&](const Request& r) { return r.Is(category, code); });
}

std::vector<Request> TapLink::SentDriverFunction(uint32_t function) const {
    return Matching([&](const Request& r) { return r.IsDriverFunction(function); });
}

void TapLink::Clear() {
    std::lock_guard lock(mutex);
    // Only the record is emptied; the hooks stay set.
    requests.clear();
}

std::function<bool(const Request&)> NthOf(uint32_t category, uint32_t code, int nth) {
    // The counter is shared by every copy of the returned function, so storing it in FailWhen's
    // lambda does not reset it. Because of `&&`, it advances only on matching requests. With nth =
    // 2, the first match makes seen 1 (false), the second makes it 2 (true), and the third makes
    // it 3 (false).
    auto seen = std::make_shared<int>(0);
    return [=](const Request& r) { return r.Is(category, code) && ++*seen == nth; };
}

}  // namespace testsupport
