#include "sim/daemon/control_protocol.h"

#include <unistd.h>

#include "device/link/socket_protocol.h"
#include "device/wire.h"

namespace coralsim::daemon {

namespace sp = driver::sockproto;

namespace {

bool WriteU32(int fd, uint32_t value) {
    uint8_t bytes[4];
    wire::PutU32(bytes, 0, value);
    return sp::WriteFull(fd, bytes, sizeof bytes);
}

bool ReadU32(int fd, uint32_t& value) {
    uint8_t bytes[4];
    if (!sp::ReadFull(fd, bytes, sizeof bytes)) return false;
    value = wire::GetU32(bytes, 0);
    return true;
}

bool ReadText(int fd, uint32_t limit, std::string& text) {
    uint32_t length = 0;
    if (!ReadU32(fd, length) || length > limit) return false;
    text.assign(length, '\0');
    return sp::ReadFull(fd, text.data(), length);
}

}  // namespace

std::string ControlSocketPath(const std::string& dir) { return dir + "/" + kControlSocketName; }

bool WriteControlRequest(int fd, const std::vector<std::string>& words) {
    if (words.size() > kMaxControlWords || !WriteU32(fd, uint32_t(words.size()))) return false;
    for (const std::string& word : words) {
        if (word.size() > kMaxControlWordBytes) return false;
        if (!WriteU32(fd, uint32_t(word.size())) || !sp::WriteFull(fd, word.data(), word.size()))
            return false;
    }
    return true;
}

bool ReadControlRequest(int fd, std::vector<std::string>& words) {
    uint32_t count = 0;
    if (!ReadU32(fd, count) || count > kMaxControlWords) return false;
    words.assign(count, {});
    for (std::string& word : words)
        if (!ReadText(fd, kMaxControlWordBytes, word)) return false;
    return true;
}

bool WriteControlReply(int fd, const ControlReply& reply) {
    if (reply.text.size() > kMaxControlReplyBytes) return false;
    return WriteU32(fd, uint32_t(reply.status)) && WriteU32(fd, uint32_t(reply.text.size())) &&
           sp::WriteFull(fd, reply.text.data(), reply.text.size());
}

bool ReadControlReply(int fd, ControlReply& reply) {
    uint32_t status = 0;
    if (!ReadU32(fd, status)) return false;
    reply.status = int(status);
    return ReadText(fd, kMaxControlReplyBytes, reply.text);
}

bool SendControl(const std::string& dir, const std::vector<std::string>& words,
                 ControlReply& reply, std::string& error) {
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
