// One argument of a decoded OSC message, read by its type tag from the
// pointer liblo gives for it (an entry of lo_message_get_argv, or of the
// argv a liblo method is called with). liblo packs the arguments at 4-byte
// steps, so such a pointer is as often 4 mod 8 as not, while lo_arg is a
// union with 8-byte members: `argv[i]->f` is then a misaligned access.
// This copies the bytes into the plain type the tag names instead.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

namespace remote {

// 'i' int32_t, 'h' int64_t, 'f' float, 'd' double, 's' and 'S' the string
// (a view into the message, valid while the message is); any other tag
// reads as std::monostate, its bytes untouched.
using OscValue = std::variant<std::monostate, int32_t, int64_t, float, double, std::string_view>;

OscValue ReadOscArg(char type, const void* arg);

}  // namespace remote
