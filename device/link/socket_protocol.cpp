/*
 * Carries one io-control as a request and a reply over a Unix stream socket, for both ends of the
 * link. The client side checks the endpoint directory, lists and connects to sockets, and runs
 * Exchange: one sendmsg for header and input, then a recvmsg that takes the reply header and as
 * much body as arrived. The server side reads requests through a RequestReader, whose buffer keeps
 * bytes of a following request for the next call, and ServeOne answers each with WriteReply. Only
 * the server side bounds time itself, with poll and non-blocking sends; the client relies on the
 * socket's own time-outs.
 */
#include "device/link/socket_protocol.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace driver::sockproto {

namespace {

// An unset variable and an empty one both give an empty string, which EndpointDirectory treats as
// not set.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The name must be strictly longer than the suffix, so an entry named only by the suffix is not
// listed.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Always false, so a check can return it directly with `error` filled.
bool Refuse(const std::string& dir, const std::string& reason, std::string& error) {
    error = "Device directory " + dir + ": " + reason;
    return false;
}

// Makes the directory when it is missing; a concurrent creator is fine, the
// checks that follow judge whatever is there.
bool MakeIfMissing(const std::string& dir, bool create, struct stat& st, std::string& error) {
    // lstat, not stat: a symbolic link is seen as itself and later refused, instead of its target
    // being judged.
    if (::lstat(dir.c_str(), &st) == 0) return true;
    if (errno != ENOENT) return Refuse(dir, std::strerror(errno), error);
    if (!create) return Refuse(dir, "does not exist", error);
    // EEXIST means another process made it between the two calls; the second lstat then reads
    // whatever is there now.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Refuse(dir, std::string("cannot be created: ") + std::strerror(errno), error);
    if (::lstat(dir.c_str(), &st) != 0) return Refuse(dir, std::strerror(errno), error);
    return true;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the memset already put in place; on
    // Linux sun_path is 108 bytes, so at most 107 characters pass.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

}  // namespace

std::string EndpointDirectory() {
    std::string dir = Env("CORALBEAM_DEVICE_DIR");
    if (!dir.empty()) return dir;
    std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return runtime + "/coralbeam";
    return "/tmp/coralbeam-" + std::to_string(::geteuid());
}

bool PrepareDirectory(const std::string& dir, bool create, std::string& error) {
    error.clear();
    // The error names an empty path as a pair of quotes, since the path itself would show nothing.
    if (dir.empty()) return Refuse("\"\"", "empty path", error);
    struct stat st {};
    if (!MakeIfMissing(dir, create, st, error)) return false;
    if (S_ISLNK(st.st_mode)) return Refuse(dir, "is a symbolic link, not a directory", error);
    if (!S_ISDIR(st.st_mode)) return Refuse(dir, "is not a directory", error);
    // Compared with the effective uid, the same id the directory's mode and PeerIsCurrentUser
    // judge by.
    if (st.st_uid != ::geteuid())
        return Refuse(dir, "is owned by uid " + std::to_string(st.st_uid) + ", not by you (uid " +
                               std::to_string(::geteuid()) + ")",
                      error);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return Refuse(dir, "is writable by group or others", error);
    return true;
}

std::vector<std::string> ListEndpoints(const std::string& dir) {
    std::vector<std::string> names;
    DIR* handle = ::opendir(dir.c_str());
    if (!handle) return names;
    // readdir gives no order, hence the sort below; lstat keeps a symbolic link to a socket out of
    // the list.
    while (const dirent* entry = ::readdir(handle)) {
        std::string name = entry->d_name;
        if (!EndsWith(name, wire::kSocketSuffix)) continue;
        struct stat st {};
        if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            names.push_back(std::move(name));
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());
    // The directory is joined only after sorting, so the order is by name alone and member indexes
    // stay stable.
    for (auto& name : names) name = dir + "/" + name;
    return names;
}

std::string EndpointPath(const std::string& dir, const std::string& name) {
    return dir + "/" + name + wire::kSocketSuffix;
}

int ConnectEndpoint(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsCurrentUser(int fd) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // Also false when the kernel fills fewer bytes than a ucred, so a short answer never passes as
    // a match.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

bool ReadFull(int fd, void* data, size_t length) {
    auto* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        ssize_t n = ::read(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is end of file; a time-out set by SO_RCVTIMEO shows as an error and also
        // ends here with false.
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool WriteFull(int fd, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

namespace {

// Drops the first `n` bytes from an iovec list, moving past filled entries.
void Advance(iovec*& parts, int& count, size_t n) {
    // Example: parts of 12 and 100 bytes and n = 20 drop the first part (n becomes 8), then the
    // second starts 8 bytes in with 92 left. n equal to the total leaves count at 0.
    while (count > 0 && n >= parts->iov_len) {
        n -= parts->iov_len;
        ++parts;
        --count;
    }
    if (count > 0) {
        parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + n;
        parts->iov_len -= n;
    }
}

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` (or has hung up) or `limit` has
// passed; false on time-out or error.
bool WaitReady(int fd, short events, Clock::time_point limit) {
    for (;;) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of reading as 0 and timing out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) return false;
        pollfd watched{fd, events, 0};
        const int n = ::poll(&watched, 1, int(std::min<long long>(left, INT_MAX)));
        if (n < 0 && errno == EINTR) continue;
        // Zero is the time-out. A hang-up sets revents even when not asked for, so it counts as
        // ready, and the next call sees the failure.
        return n > 0;
    }
}

// Header and body go out in one sendmsg: one wake-up of the peer per
// message instead of two, which is most of a request's cost. With a
// deadline the send never blocks: a full socket waits in poll, at most
// until the deadline.
bool WriteTwo(int fd, const void* head, size_t headLength, const void* body, size_t bodyLength,
              Deadline deadline = Deadline::zero()) {
    // A zero deadline means a plain blocking send, as Exchange uses; the client's bound is then
    // SO_SNDTIMEO.
    const bool bounded = deadline > Deadline::zero();
    const Clock::time_point limit = bounded ? Clock::now() + deadline : Clock::time_point{};
    const int flags = MSG_NOSIGNAL | (bounded ? MSG_DONTWAIT : 0);
    iovec storage[2] = {{const_cast<void*>(head), headLength},
                        {const_cast<void*>(body), bodyLength}};
    iovec* parts = storage;
    // With no body only the header part is sent, so a null body with length 0 is never touched.
    int count = bodyLength > 0 ? 2 : 1;
    while (count > 0) {
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(fd, &message, flags);
        if (n < 0 && errno == EINTR) continue;
        // Only the bounded path treats a full socket as a wait; unbounded, an EAGAIN from a send
        // time-out falls through to failure.
        if (n < 0 && bounded && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitReady(fd, POLLOUT, limit)) return false;
            continue;
        }
        if (n <= 0) return false;
        Advance(parts, count, size_t(n));
    }
    return true;
}

// Reads at least `minimum` bytes into the two parts in as few calls as the
// peer allows; returns the bytes read, or -1 at end of stream or an error.
ssize_t ReadTwo(int fd, void* head, size_t headLength, void* body, size_t bodyLength,
                size_t minimum) {
    iovec storage[2] = {{head, headLength}, {body, bodyLength}};
    iovec* parts = storage;
    int count = bodyLength > 0 ? 2 : 1;
    size_t total = 0;
    // Stops as soon as `minimum` bytes are in, so the body may still be partly unread; the caller
    // reads the rest.
    while (total < minimum) {
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::recvmsg(fd, &message, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        total += size_t(n);
        Advance(parts, count, size_t(n));
    }
    return ssize_t(total);
}

}  // namespace

void EncodeRequestHeader(const RequestHeader& header, uint8_t (&bytes)[wire::kSocketRequestHeader]) {
    wire::PutU32(bytes, 0, header.code);
    wire::PutU32(bytes, 4, header.inLength);
    wire::PutU32(bytes, 8, header.outLength);
}

RequestHeader DecodeRequestHeader(const uint8_t (&bytes)[wire::kSocketRequestHeader]) {
    return {wire::GetU32(bytes, 0), wire::GetU32(bytes, 4), wire::GetU32(bytes, 8)};
}

void EncodeReplyHeader(const ReplyHeader& header, uint8_t (&bytes)[wire::kSocketReplyHeader]) {
    wire::PutU32(bytes, 0, header.ok);
    wire::PutU32(bytes, 4, header.bytesReturned);
}

ReplyHeader DecodeReplyHeader(const uint8_t (&bytes)[wire::kSocketReplyHeader]) {
    return {wire::GetU32(bytes, 0), wire::GetU32(bytes, 4)};
}

bool RequestLengthsValid(const RequestHeader& header) {
    return header.inLength <= wire::kSocketMaxLength && header.outLength <= wire::kSocketMaxLength;
}

// Anything but 0 or 1 in ok, or more bytes than the caller's buffer holds, marks the peer as
// broken.
bool ReplyHeaderValid(const ReplyHeader& header, uint32_t outLength) {
    return (header.ok == 0 || header.ok == 1) && header.bytesReturned <= outLength &&
           header.bytesReturned <= wire::kSocketMaxLength;
}

ExchangeResult Exchange(int fd, uint32_t code, const void* in, uint32_t inLength, void* out,
                        uint32_t outLength, bool& ok, uint32_t& bytesReturned) {
    ok = false;
    bytesReturned = 0;
    const RequestHeader request{code, inLength, outLength};
    // A null buffer with a non-zero length is refused before anything is written, so the stream
    // stays in step.
    if (!RequestLengthsValid(request) || (inLength > 0 && !in) || (outLength > 0 && !out))
        return ExchangeResult::Refused;
    uint8_t head[wire::kSocketRequestHeader];
    EncodeRequestHeader(request, head);
    if (!WriteTwo(fd, head, sizeof head, in, inLength)) return ExchangeResult::ConnectionLost;
    // Header and reply bytes arrive in one read when the peer sent them in
    // one piece. They go straight into the caller's buffer: the part past the
    // reply keeps what it held, as the driver's buffered calls leave it. One
    // request is outstanding at a time, so nothing of a later reply can be
    // read here; a peer that sends more than it announced is broken.
    uint8_t replyBytes[wire::kSocketReplyHeader];
    // The minimum is only the reply header; any body bytes that came in the same segment land at
    // the start of `out`.
    const ssize_t got = ReadTwo(fd, replyBytes, sizeof replyBytes, out, outLength, sizeof replyBytes);
    if (got < 0) return ExchangeResult::ConnectionLost;
    const ReplyHeader reply = DecodeReplyHeader(replyBytes);
    if (!ReplyHeaderValid(reply, outLength)) return ExchangeResult::ConnectionLost;
    // Example: an 8-byte header with 40 announced bytes; if 30 bytes arrive at first, got is 30,
    // received is 22 and ReadFull takes the last 18.
    const size_t received = size_t(got) - sizeof replyBytes;
    // More body bytes than announced could only belong to no request, since one is outstanding at
    // a time.
    if (received > reply.bytesReturned) return ExchangeResult::ConnectionLost;
    if (!ReadFull(fd, static_cast<uint8_t*>(out) + received, reply.bytesReturned - received))
        return ExchangeResult::ConnectionLost;
    ok = reply.ok == 1;
    // A failed call reports no bytes, although bytes it sent are already in `out`.
    bytesReturned = ok ? reply.bytesReturned : 0;
    return ExchangeResult::Done;
}

bool ReadRequest(int fd, Request& request) {
    uint8_t head[wire::kSocketRequestHeader];
    if (!ReadFull(fd, head, sizeof head)) return false;
    request.header = DecodeRequestHeader(head);
    if (!RequestLengthsValid(request.header)) return false;
    request.input.resize(request.header.inLength);
    return ReadFull(fd, request.input.data(), request.input.size());
}

namespace {
// Header plus the largest input: the buffer holds any valid request whole.
constexpr size_t kLargestRequest = wire::kSocketRequestHeader + wire::kSocketMaxLength;
}  // namespace

// The buffer is not zeroed; only bytes up to `end` are ever read from it.
RequestReader::RequestReader(Deadline limit)
    : deadline(limit), buffer(std::make_unique_for_overwrite<uint8_t[]>(kLargestRequest)) {}

bool RequestReader::Next(int fd, RequestHeader& header, const uint8_t*& input) {
    for (;;) {
        const size_t have = end - begin;
        if (have >= wire::kSocketRequestHeader) {
            uint8_t head[wire::kSocketRequestHeader];
            std::memcpy(head, buffer.get() + begin, sizeof head);
            header = DecodeRequestHeader(head);
            // The lengths are checked as soon as the header is whole, so an oversized request is
            // refused before any wait for its body.
            if (!RequestLengthsValid(header)) return false;
            const size_t whole = sizeof head + header.inLength;
            if (have >= whole) {
                // Points into the buffer; valid until the next call, which may move the bytes with
                // memmove.
                input = buffer.get() + begin + sizeof head;
                begin += whole;
                // Whatever follows came with the last read: the next
                // request's clock runs from then.
                started = lastRead;
                return true;
            }
        }
        // The rest of the request goes behind what is here, at the start of
        // the buffer, where the largest request fits whole.
        if (begin > 0) std::memmove(buffer.get(), buffer.get() + begin, have);
        begin = 0;
        end = have;
        // Bytes already here mean a request has begun, so the read is bounded; with none, it waits
        // for a first byte without limit.
        if (!Fill(fd, have > 0)) return false;
    }
}

bool RequestReader::Fill(int fd, bool waiting) {
    const bool bounded = waiting && deadline > Deadline::zero();
    // The deadline runs from the request's first byte, not from this read, so slow trickling
    // cannot stretch it.
    if (bounded && !WaitReady(fd, POLLIN, started + deadline)) return false;
    ssize_t n;
    do {
        n = ::recv(fd, buffer.get() + end, kLargestRequest - end, bounded ? MSG_DONTWAIT : 0);
    } while (n < 0 && errno == EINTR);
    // poll reported ready but nothing was there; Next loops and waits again against the same start
    // time.
    if (n < 0 && bounded && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // woken for nothing
    if (n <= 0) return false;
    end += size_t(n);
    lastRead = Clock::now();
    // A read that begins a request starts its clock.
    if (!waiting) started = lastRead;
    return true;
}

bool WriteReply(int fd, bool ok, const void* out, uint32_t bytesReturned, Deadline deadline) {
    // The same checks a client applies to a reply, made before anything is sent.
    if (bytesReturned > wire::kSocketMaxLength || (bytesReturned > 0 && !out)) return false;
    uint8_t head[wire::kSocketReplyHeader];
    EncodeReplyHeader({ok ? 1u : 0u, bytesReturned}, head);
    return WriteTwo(fd, head, sizeof head, out, bytesReturned, deadline);
}

bool ServeOne(int fd, RequestReader& reader, const IoControlFunction& call) {
    RequestHeader header;
    const uint8_t* input = nullptr;
    if (!reader.Next(fd, header, input)) return false;
    const uint32_t outLength = header.outLength;
    // The output starts zeroed and then takes the input bytes, up to the shorter length: 16 input
    // bytes into an 8-byte output keep the first 8.
    std::vector<uint8_t> out(outLength, 0);
    std::copy_n(input, std::min(header.inLength, outLength), out.begin());
    uint32_t bytesReturned = 0;
    const bool ok = call(header.code, input, header.inLength, out.data(), outLength, bytesReturned);
    // A failed call sends no bytes, and a count past the output length is cut to it, so WriteReply
    // never reads past the vector.
    bytesReturned = ok ? std::min(bytesReturned, outLength) : 0;
    // The reply gets the same deadline as the request had to arrive whole.
    return WriteReply(fd, ok, out.data(), bytesReturned, reader.Limit());
}

}  // namespace driver::sockproto
