// The socket link's wire protocol, shared by the client (driver::SocketLink)
// and the coralsim daemon that serves the simulated interfaces.
//
// Each interface is a Unix stream socket <dir>/<name>.sock; opening the
// interface is connecting to it. One io-control is one request and one
// reply, little-endian:
//   request: u32 control code, u32 input length, u32 output length, input bytes
//   reply:   u32 1 (call succeeded) or 0 (failed), u32 bytes returned
//            (at most the output length), then exactly that many bytes
// The client copies the reply bytes to the start of its output buffer and
// leaves the rest of it as it was, as a buffered DeviceIoControl does. A
// length above wire::kSocketMaxLength is a protocol error: the reader drops
// the connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/wire.h"

namespace driver::sockproto {

// ---------------------------------------------------------------- endpoints
// $CORALBEAM_DEVICE_DIR if set and non-empty, else $XDG_RUNTIME_DIR/coralbeam,
// else /tmp/coralbeam-<uid>.
std::string EndpointDirectory();

// Checks (and with `create`, makes with mode 0700) the endpoint directory.
// Refuses a path that is not a real directory (a symbolic link included),
// one owned by another user, or one writable by group or others: anyone who
// could plant a socket there could pose as an interface. On refusal `error`
// names the directory and the reason.
bool PrepareDirectory(const std::string& dir, bool create, std::string& error);

// Full paths of the sockets named *.sock in `dir`, sorted by name; the
// position in this list is the interface's member index.
std::vector<std::string> ListEndpoints(const std::string& dir);

// The endpoint of interface `name` in `dir`.
std::string EndpointPath(const std::string& dir, const std::string& name);

// A connected, close-on-exec stream socket to `path`, or -1.
int ConnectEndpoint(const std::string& path);

// True when the peer of a connected Unix socket runs as this process's user.
bool PeerIsCurrentUser(int fd);

// ---------------------------------------------------------------- raw transfer
// Loop over EINTR and partial transfers; false on end of file, error or
// time-out. WriteFull never raises SIGPIPE (MSG_NOSIGNAL), so it needs a socket.
bool ReadFull(int fd, void* data, size_t length);
bool WriteFull(int fd, const void* data, size_t length);

// ---------------------------------------------------------------- framing
struct RequestHeader {
    uint32_t code = 0;
    uint32_t inLength = 0;
    uint32_t outLength = 0;
};

struct ReplyHeader {
    uint32_t ok = 0;  // 1 succeeded, 0 failed
    uint32_t bytesReturned = 0;
};

void EncodeRequestHeader(const RequestHeader& header, uint8_t (&bytes)[wire::kSocketRequestHeader]);
RequestHeader DecodeRequestHeader(const uint8_t (&bytes)[wire::kSocketRequestHeader]);
void EncodeReplyHeader(const ReplyHeader& header, uint8_t (&bytes)[wire::kSocketReplyHeader]);
ReplyHeader DecodeReplyHeader(const uint8_t (&bytes)[wire::kSocketReplyHeader]);

// Both lengths within wire::kSocketMaxLength.
bool RequestLengthsValid(const RequestHeader& header);
// ok is 0 or 1 and the byte count fits both the output buffer and the limit.
bool ReplyHeaderValid(const ReplyHeader& header, uint32_t outLength);

// ---------------------------------------------------------------- client side
enum class ExchangeResult {
    Done,           // the server answered; `ok` and `bytesReturned` hold its answer
    Refused,        // lengths over the limit: nothing sent, the connection is still usable
    ConnectionLost  // write/read failed, short or nonsensical reply: close the connection
};

// One io-control over a connected socket. On Done, `ok` is the server's
// verdict and the reply bytes are at the start of `out` (the rest of `out`
// untouched); `bytesReturned` is 0 when the call failed.
ExchangeResult Exchange(int fd, uint32_t code, const void* in, uint32_t inLength, void* out,
                        uint32_t outLength, bool& ok, uint32_t& bytesReturned);

// ---------------------------------------------------------------- server side
struct Request {
    RequestHeader header;
    std::vector<uint8_t> input;
};

// Reads one request, header and input as two exact reads (nothing of a
// following request is taken). False when the peer closed, the read failed
// or a length is over the limit; the server then closes the connection.
bool ReadRequest(int fd, Request& request);

// How long a request may take from its first byte to its last, and its
// reply to go out once it is ready; zero: no limit. A connection waits for
// the first byte of its next request as long as it takes.
using Deadline = std::chrono::milliseconds;

// The reading side of one served connection. Each read takes whatever has
// arrived, up to the size of the largest request, so a request that is
// there whole costs one system call; only a request split across segments
// takes more reads. Bytes of a following request that came in the same
// read are kept for the next call, so requests sent back to back are each
// answered, in order.
class RequestReader {
public:
    explicit RequestReader(Deadline deadline = Deadline::zero());
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    // The next request of `fd`: its header, and its input bytes, which stay
    // in the reader's buffer until the next call. False when the peer
    // closed, a read failed, a length is over the limit or the request was
    // not whole within the deadline of its first byte.
    bool Next(int fd, RequestHeader& header, const uint8_t*& input);

    Deadline Limit() const { return deadline; }

private:
    using Clock = std::chrono::steady_clock;

    // One read into the free end of the buffer; `waiting` for the rest of a
    // request started at `started`. False as Next.
    bool Fill(int fd, bool waiting);

    Deadline deadline;
    std::unique_ptr<uint8_t[]> buffer;
    size_t begin = 0;  // the first byte not yet handed out
    size_t end = 0;    // one past the last byte read
    Clock::time_point started{};  // when the first byte of the request at `begin` came
    Clock::time_point lastRead{};
};

// Sends one reply; `bytesReturned` bytes of `out`. False when the count is
// over the limit, the write failed or (with a deadline) the peer did not
// take it in time.
bool WriteReply(int fd, bool ok, const void* out, uint32_t bytesReturned,
                Deadline deadline = Deadline::zero());

// The driver side of one io-control, as driver::Handle::IoControl.
using IoControlFunction = std::function<bool(uint32_t code, const void* in, uint32_t inLength,
                                             void* out, uint32_t outLength,
                                             uint32_t& bytesReturned)>;

// Reads one request through `reader`, calls `call` and sends its reply
// within the reader's deadline. The output buffer the call sees starts with
// the input bytes and is zero beyond them, as the one system buffer of a
// buffered io-control does. A count above the output length is cut to it.
// False when the connection should be closed.
bool ServeOne(int fd, RequestReader& reader, const IoControlFunction& call);

}  // namespace driver::sockproto
