// MIDI bytes as they come off a port, cut into whole messages: running
// status, realtime bytes between the bytes of a message, system exclusive
// with its length bounded. Plain C++ (no Qt), for the surfaces, the learn
// and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace midi {

// The longest system exclusive message taken, F0 and F7 included; a longer
// one is dropped whole.
inline constexpr size_t kMaxSysEx = 512;

// Status nibbles of the channel messages.
enum : uint8_t {
    kNoteOff = 0x80,
    kNoteOn = 0x90,
    kControlChange = 0xB0,
    kChannelPressure = 0xD0,
    kPitchBend = 0xE0,
    kSysExStart = 0xF0,
    kSysExEnd = 0xF7,
};

// One whole message: a channel message (status with its channel, one or
// two data bytes) or a system exclusive (bytes from F0 to F7).
struct Message {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    std::vector<uint8_t> sysex;  // F0 .. F7, only for a system exclusive

    uint8_t Kind() const { return status < 0xF0 ? uint8_t(status & 0xF0) : status; }
    uint8_t Channel() const { return uint8_t(status & 0x0F); }
    // A note on with velocity 0 is a note off.
    bool NoteOn() const { return Kind() == kNoteOn && data2 != 0; }
    bool NoteOff() const { return Kind() == kNoteOff || (Kind() == kNoteOn && data2 == 0); }
    // Pitch bend's 14 bits.
    uint16_t Bend() const { return uint16_t(data1 | data2 << 7); }
    bool operator==(const Message&) const = default;
};

// The bytes of a channel message (status, data...).
std::vector<uint8_t> Encode(const Message& message);
std::vector<uint8_t> NoteOn(int channel, int note, int velocity);
std::vector<uint8_t> ControlChange(int channel, int controller, int value);
std::vector<uint8_t> PitchBend(int channel, int value14);

// Cuts a stream into messages. Bytes that belong to no message (data with
// no status before them, a system exclusive cut by another status byte or
// longer than kMaxSysEx, system common messages) are counted and dropped;
// realtime bytes (F8..FF) are dropped wherever they come. A port's
// callback may hand whole messages or any pieces of them.
class Parser {
public:
    using Sink = std::function<void(const Message&)>;
    void Feed(const uint8_t* data, size_t size, const Sink& sink);
    // Bytes dropped so far.
    uint64_t Dropped() const { return dropped; }
    // Forgets a message begun (the port was closed).
    void Reset();

private:
    static int DataBytes(uint8_t status);
    uint8_t running = 0;  // the status of the message being read, or 0
    uint8_t data[2] = {};
    int have = 0;
    bool inSysEx = false;
    bool sysexTooLong = false;
    std::vector<uint8_t> sysex;
    uint64_t dropped = 0;
};

}  // namespace midi
