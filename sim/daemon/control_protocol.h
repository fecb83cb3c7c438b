// The simulator's control socket: `coralsim ctl` sends its command words,
// the simulator answers with an exit status and a text, and the connection
// ends. Its name does not end in .sock, so no client takes it for an
// interface.
//   request: u32 word count, then per word u32 length and its bytes
//   reply:   u32 exit status, u32 text length, the text
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace coralsim::daemon {

inline constexpr const char* kControlSocketName = "coralsim.control";
inline constexpr uint32_t kMaxControlWords = 64;
inline constexpr uint32_t kMaxControlWordBytes = 4096;
inline constexpr uint32_t kMaxControlReplyBytes = 1u << 22;
inline constexpr size_t kMaxControlRequestBytes = 4 + kMaxControlWords * (4 + kMaxControlWordBytes);

// Exit statuses of a control command.
inline constexpr int kControlOk = 0;
inline constexpr int kControlRefused = 1;
inline constexpr int kControlUsage = 2;

struct ControlReply {
    int status = kControlOk;
    std::string text;
};

std::string ControlSocketPath(const std::string& dir);

// A request or reply as its bytes; false (request) past the limits.
bool EncodeControlRequest(const std::vector<std::string>& words, std::string& bytes);
bool EncodeControlReply(const ControlReply& reply, std::string& bytes);

// How much of a request the bytes received so far hold.
enum class ControlRequestState {
    Whole,    // `words` holds the command; bytes past the request are ignored
    Partial,  // a valid beginning: more bytes to come
    Invalid,  // a count or length over its limit
};
ControlRequestState ParseControlRequest(const uint8_t* data, size_t size,
                                        std::vector<std::string>& words);

// Each write sends its whole message at once.
bool WriteControlRequest(int fd, const std::vector<std::string>& words);
bool ReadControlRequest(int fd, std::vector<std::string>& words);
bool WriteControlReply(int fd, const ControlReply& reply);
bool ReadControlReply(int fd, ControlReply& reply);

// Connects to the simulator serving `dir`, sends `words` and reads the
// answer. False with `error` set when no simulator answers there.
bool SendControl(const std::string& dir, const std::vector<std::string>& words,
                 ControlReply& reply, std::string& error);

}  // namespace coralsim::daemon
