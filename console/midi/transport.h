// The seam between a MIDI face and the port it speaks through: whole
// messages out, bytes in, and word of the port going and coming back.
// Handlers run on the thread of the face that set them. RtMidi's ports are
// one implementation (rtmiditransport.h); the tests emulate a surface
// through another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace midi {

class Transport {
public:
    struct Handlers {
        // Bytes from the port: one or more whole messages, or pieces.
        std::function<void(const uint8_t* data, size_t size)> received;
        // The port went away (false) or was taken again (true).
        std::function<void(bool connected)> connection;
    };

    virtual ~Transport() = default;
    void SetHandlers(Handlers h) { handlers = std::move(h); }
    // Puts one whole message on the wire; false when no port takes it.
    virtual bool Send(const std::vector<uint8_t>& bytes) = 0;
    virtual bool Connected() const = 0;

protected:
    void Received(const uint8_t* data, size_t size) {
        if (handlers.received) handlers.received(data, size);
    }
    void Connection(bool connected) {
        if (handlers.connection) handlers.connection(connected);
    }
    Handlers handlers;
};

}  // namespace midi
