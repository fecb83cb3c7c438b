/*
 * Reads one OSC argument by its type tag through memcpy into a plain value, so the pointer is
 * never read at an alignment it may lack.
 */
#include "console/remote/oscargs.h"

#include <cstring>

namespace remote {

namespace {

template <typename T>
T Copied(const void* arg) {
    T value;
    std::memcpy(&value, arg, sizeof value);
    return value;
}

}  // namespace

OscValue ReadOscArg(char type, const void* arg) {
    switch (type) {
        case 'i': return Copied<int32_t>(arg);
        case 'h': return Copied<int64_t>(arg);
        case 'f': return Copied<float>(arg);
        case 'd': return Copied<double>(arg);
        case 's':
        // A view into the message, not a copy.
        case 'S': return std::string_view(static_cast<const char*>(arg));
        default: return std::monostate{};
    }
}

}  // namespace remote
