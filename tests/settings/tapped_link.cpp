/*
 * Wraps a driver link so that every handle it opens logs each request and can rewrite selected
 * replies. TappedLink::Open wraps each handle from the inner link in a TappedHandle. That handle's
 * IoControl first calls Note, which decodes the input block into a Request and appends it to
 * `requests`, then forwards the call to the inner handle. On success it calls Rewrite, which
 * overwrites fields of the hardware capabilities reply and the driver information reply with
 * whichever `rewrites` are set. Sent and SentDriverFunction return the logged requests of one kind
 * in the order they were sent.
 */
#include "tests/settings/tapped_link.h"

#include <algorithm>
#include <cstring>

namespace settingstest {

namespace {

class TappedHandle : public driver::Handle {
public:
    TappedHandle(TappedLink& link, std::unique_ptr<driver::Handle> inner)
        : link(link), inner(std::move(inner)) {}

    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        // The request is noted before the call: the block is also the reply.
        link.Note(code, in, inLength);
        // The request is copied before the call because the same block also serves as the reply
        // buffer. Rewrite then identifies the request from this copy and not from bytes the reply
        // may have overwritten.
        const std::vector<uint8_t> request(static_cast<const uint8_t*>(in),
                                           static_cast<const uint8_t*>(in) + inLength);
        // A failed call returns false unchanged with the reply left alone, but the request has
        // already been noted.
        if (!inner->IoControl(code, in, inLength, out, outLength, bytesReturned)) return false;
        link.Rewrite(code, request.data(), out, bytesReturned);
        return true;
    }

private:
    TappedLink& link;
    std::unique_ptr<driver::Handle> inner;
};

// Reads word `word` of the block only when all four of its bytes lie inside inLength, otherwise 0.
// Word 2, for example, needs inLength of at least 12, so a short request is logged with zeros.
int32_t WordOr0(const void* in, uint32_t inLength, size_t word) {
    return (word + 1) * 4 <= inLength ? int32_t(wire::GetWord(in, word)) : 0;
}

// Writes the value only when it is set and all four bytes fit within the bytes returned, so a
// short reply is left untouched.
void Put(void* out, uint32_t bytesReturned, size_t offset, const std::optional<uint32_t>& value) {
    if (value && offset + 4 <= bytesReturned) wire::PutU32(out, offset, *value);
}

}  // namespace

std::unique_ptr<driver::Handle> TappedLink::Open(const std::string& path) {
    std::unique_ptr<driver::Handle> handle = inner.Open(path);
    // When the inner link fails to open, the null result passes through without a wrapper.
    return handle ? std::make_unique<TappedHandle>(*this, std::move(handle)) : nullptr;
}

void TappedLink::Note(uint32_t ioControl, const void* in, uint32_t inLength) {
    Request r;
    r.ioControl = ioControl;
    // Command blocks carry a category, a code and three parameters. Any other ioControl is logged
    // with its function word as `code` and its one argument in params[0].
    if (ioControl == wire::kCommandCode) {
        r.category = uint32_t(WordOr0(in, inLength, wire::kWordCategory));
        r.code = uint32_t(WordOr0(in, inLength, wire::kWordCode));
        for (size_t i = 0; i < 3; ++i) r.params[i] = WordOr0(in, inLength, wire::kWordParam1 + i);
    } else {
        r.code = uint32_t(WordOr0(in, inLength, wire::kControlWordFunction));
        r.params[0] = WordOr0(in, inLength, wire::kControlWordArgument);
    }
    requests.push_back(r);
}

void TappedLink::Rewrite(uint32_t ioControl, const void* in, void* out,
                         uint32_t bytesReturned) const {
    if (ioControl == wire::kCommandCode &&
        wire::GetWord(in, wire::kWordCategory) == wire::op::kGetHardwareCaps.category &&
        wire::GetWord(in, wire::kWordCode) == wire::op::kGetHardwareCaps.code) {
        const size_t at = wire::kCapsReplyOffset;
        Put(out, bytesReturned, at + wire::caps::kClockSources, rewrites.clockSources);
        Put(out, bytesReturned, at + wire::caps::kFirmwareVersion, rewrites.firmwareVersion);
        Put(out, bytesReturned, at + wire::caps::kFirmwareVersion2, rewrites.firmwareVersion2);
        // The name field is zeroed and then given at most kModelNameBytes - 1 characters, so the
        // last byte always stays 0 and a long name is cut.
        if (rewrites.modelName && at + wire::caps::kModelName + wire::caps::kModelNameBytes <= bytesReturned) {
            char* name = static_cast<char*>(out) + at + wire::caps::kModelName;
            std::memset(name, 0, wire::caps::kModelNameBytes);
            std::strncpy(name, rewrites.modelName->c_str(), wire::caps::kModelNameBytes - 1);
        }
    } else if (ioControl == wire::kDriverControlCode &&
               wire::GetWord(in, wire::kControlWordFunction) == wire::kFunctionDriverInfo) {
        const size_t at = wire::kDriverInfoReplyOffset;
        Put(out, bytesReturned, at + wire::driverinfo::kDriverVersion, rewrites.driverVersion);
        Put(out, bytesReturned, at + wire::driverinfo::kMinBufferSize, rewrites.minBufferSize);
        Put(out, bytesReturned, at + wire::driverinfo::kMaxBufferSize, rewrites.maxBufferSize);
    }
}

// Both filters keep the requests in the order they were sent and return copies, so later requests
// do not change a result already taken.
std::vector<Request> TappedLink::Sent(const wire::Op& op) const {
    std::vector<Request> found;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
                 [&](const Request& r) { return r.Is(op); });
    return found;
}

std::vector<Request> TappedLink::SentDriverFunction(uint32_t function) const {
    std::vector<Request> found;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
                 [&](const Request& r) { return r.IsDriverFunction(function); });
    return found;
}

}  // namespace settingstest
