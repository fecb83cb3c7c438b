/*
 * Encodes, decodes and carries the control socket's messages. A client calls SendControl, which
 * connects, writes the encoded request and reads one reply. The server side uses
 * ReadControlRequest, which feeds growing buffers to ParseControlRequest until it reports Whole or
 * Invalid, then answers with WriteControlReply. Every integer goes through wire's U32 helpers, and
 * the count and length limits from the header are checked on both the encoding and the decoding
 * side.
 */
#include "sim/daemon/control_protocol.h"

#include <unistd.h>

#include <cerrno>

#include "device/link/socket_protocol.h"
#include "device/wire.h"

namespace coralsim::daemon {

namespace sp = driver::sockproto;

namespace {

void AppendU32(std::string& bytes, uint32_t value) {
    uint8_t word[4];
    wire::PutU32(word, 0, value);
    bytes.append(reinterpret_cast<const char*>(word), sizeof word);
}

bool ReadU32(int fd, uint32_t& value) {
    uint8_t bytes[4];
    if (!sp::ReadFull(fd, bytes, sizeof bytes)) return false;
    value = wire::GetU32(bytes, 0);
    return true;
}

// The length is checked against `limit` before any allocation, so an oversized length fails
// without reserving memory.
bool ReadText(int fd, uint32_t limit, std::string& text) {
    uint32_t length = 0;
    if (!ReadU32(fd, length) || length > limit) return false;
    text.assign(length, '\0');
    return sp::ReadFull(fd, text.data(), length);
}

}  // namespace

std::string ControlSocketPath(const std::string& dir) { return dir + "/" + kControlSocketName; }

bool EncodeControlRequest(const std::vector<std::string>& words, std::string& bytes) {
    bytes.clear();
    // The encoders refuse exactly what the parser would call Invalid, so a request that encodes
    // can also be parsed.
    if (words.size() > kMaxControlWords) return false;
    AppendU32(bytes, uint32_t(words.size()));
    for (const std::string& word : words) {
        if (word.size() > kMaxControlWordBytes) return false;
        AppendU32(bytes, uint32_t(word.size()));
        bytes += word;
    }
    return true;
}

bool EncodeControlReply(const ControlReply& reply, std::string& bytes) {
    bytes.clear();
    if (reply.text.size() > kMaxControlReplyBytes) return false;
    AppendU32(bytes, uint32_t(reply.status));
    AppendU32(bytes, uint32_t(reply.text.size()));
    bytes += reply.text;
    return true;
}

ControlRequestState ParseControlRequest(const uint8_t* data, size_t size,
                                        std::vector<std::string>& words) {
    // The count word itself has not fully arrived yet.
    if (size < 4) return ControlRequestState::Partial;
    const uint32_t count = wire::GetU32(data, 0);
    if (count > kMaxControlWords) return ControlRequestState::Invalid;
    // Lengths first: the words are copied out only once all are there.
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // `at` never exceeds `size`, because each step advances only after checking that the
        // length and its bytes fit, so these subtractions cannot wrap.
        if (size - at < 4) return ControlRequestState::Partial;
        const uint32_t length = wire::GetU32(data, at);
        if (length > kMaxControlWordBytes) return ControlRequestState::Invalid;
        if (size - at - 4 < length) return ControlRequestState::Partial;
        at += 4 + length;
    }
    // The first pass proved that every length and byte is present, so this pass reads without
    // checks.
    words.assign(count, {});
    at = 4;
    for (std::string& word : words) {
        const uint32_t length = wire::GetU32(data, at);
        word.assign(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
    }
    return ControlRequestState::Whole;
}

bool WriteControlRequest(int fd, const std::vector<std::string>& words) {
    std::string bytes;
    return EncodeControlRequest(words, bytes) && sp::WriteFull(fd, bytes.data(), bytes.size());
}

// Takes whatever has arrived at each read until the request is whole; one
// request per connection, so nothing read past it is lost.
bool ReadControlRequest(int fd, std::vector<std::string>& words) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        // The first pass parses an empty buffer, which gives Partial and leads to the first read.
        switch (ParseControlRequest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), words)) {
        case ControlRequestState::Whole: return true;
        case ControlRequestState::Invalid: return false;
        case ControlRequestState::Partial: break;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        // End of stream or an error before the request is whole fails the read.
        if (n <= 0) return false;
        bytes.append(chunk, size_t(n));
    }
}

bool WriteControlReply(int fd, const ControlReply& reply) {
    std::string bytes;
    return EncodeControlReply(reply, bytes) && sp::WriteFull(fd, bytes.data(), bytes.size());
}

bool ReadControlReply(int fd, ControlReply& reply) {
    uint32_t status = 0;
    if (!ReadU32(fd, status)) return false;
    reply.status = int(status);
    return ReadText(fd, kMaxControlReplyBytes, reply.text);
}

bool SendControl(const std::string& dir, const std::vector<std::string>& words,
                 ControlReply& reply, std::string& error) {
    // A failed connection is reported as no simulator running in `dir`.
    const int fd = sp::ConnectEndpoint(ControlSocketPath(dir));
    if (fd < 0) {
        error = "no coralsim is running in " + dir;
        return false;
    }
    const bool done = WriteControlRequest(fd, words) && ReadControlReply(fd, reply);
    ::close(fd);
    if (!done) error = "the coralsim in " + dir + " did not answer";
    return done;
}

}  // namespace coralsim::daemon
