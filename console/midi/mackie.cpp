/*
 * Decodes the control surface's MIDI messages and encodes the bytes sent back to it. Decode looks
 * at each parsed Message's status kind and fills an Event; anything off-channel or out of range
 * leaves Kind::None, which callers ignore. The builder functions clamp their arguments into the
 * protocol's ranges and return raw bytes for the transport. ConnectionReply answers a Connect
 * event: it echoes the event's device and serial and appends a response derived from its
 * challenge.
 */
#include "console/midi/mackie.h"

#include <algorithm>
#include <cstring>

namespace midi::mackie {

Event Decode(const Message& m) {
    Event e;
    switch (m.Kind()) {
        case kPitchBend:
            // Only bend channels 0..8 are faders; channel 8 is the master.
            if (m.Channel() > kMasterFader) return e;
            e.kind = Event::Kind::Fader;
            e.strip = m.Channel();
            e.value = m.Bend();
            return e;
        case kNoteOn:
        case kNoteOff: {
            // Buttons and touch sensors are accepted on channel 0 only.
            if (m.Channel() != 0) return e;
            const bool down = m.NoteOn();
            // Touch notes run 0x68..0x6F for strips 0..7, with 0x70 for the master. For example
            // 0x6A gives strip 2, and 0x70 gives kMasterFader.
            if (m.data1 >= note::kFaderTouch && m.data1 <= note::kMasterTouch) {
                e.kind = Event::Kind::Touch;
                e.strip = m.data1 == note::kMasterTouch ? kMasterFader : m.data1 - note::kFaderTouch;
                e.value = down ? 1 : 0;
                return e;
            }
            e.kind = Event::Kind::Button;
            e.note = m.data1;
            e.value = down ? 1 : 0;
            return e;
        }
        case kControlChange:
            if (m.Channel() != 0 || m.data1 < kVPotController || m.data1 >= kVPotController + kStrips)
                return e;
            // A message with zero steps is dropped. Bit 6 gives the direction, so 0x43 gives -3
            // and 0x05 gives +5.
            if ((m.data2 & 0x3F) == 0) return e;
            e.kind = Event::Kind::VPot;
            e.strip = m.data1 - kVPotController;
            e.value = (m.data2 & 0x40) ? -(m.data2 & 0x3F) : (m.data2 & 0x3F);
            return e;
        case kSysExStart: {
            const auto& s = m.sysex;
            // 4 header bytes, device and command, 7 serial bytes, 4 challenge bytes and the end
            // byte make 18. So the device is at index 4, the command at 5, the serial starts at 6
            // and the challenge at 13.
            const size_t want = kSysExHeader.size() + 2 + kSerialBytes + kChallengeBytes + 1;
            if (s.size() != want || !std::equal(kSysExHeader.begin(), kSysExHeader.end(), s.begin()) ||
                s[5] != kHostConnectionQuery)
                return e;
            e.kind = Event::Kind::Connect;
            e.device = s[4];
            std::copy_n(s.begin() + 6, kSerialBytes, e.serial.begin());
            std::copy_n(s.begin() + 6 + kSerialBytes, kChallengeBytes, e.challenge.begin());
            return e;
        }
        default: return e;
    }
}

std::vector<uint8_t> Fader(int strip, int value14) {
    // The strip is clamped into 0..8, so a strip out of range lands on strip 0 or the master.
    return PitchBend(std::clamp(strip, 0, kMasterFader), value14);
}

// Only fully on or off is produced here.
std::vector<uint8_t> Led(uint8_t n, bool on) { return NoteOn(0, n, on ? 0x7F : 0x00); }

std::vector<uint8_t> Ring(int strip, int position, RingMode mode, bool centre) {
    // Bit 6 lights the centre LED, bits 4..5 hold the mode and the low bits hold the position,
    // clamped to 0..11. For example Spread, position 6 and centre give 0x40 | 0x30 | 6 = 0x76.
    const int value = (centre ? 0x40 : 0) | int(mode) << 4 | std::clamp(position, 0, kRingPositions);
    return ControlChange(0, kRingController + std::clamp(strip, 0, kStrips - 1), value);
}

std::vector<uint8_t> Meter(int strip, int level) {
    // Strip 3 at level 12 gives the data byte 0x3C.
    return {kChannelPressure,
            uint8_t(std::clamp(strip, 0, kStrips - 1) << 4 | std::clamp(level, 0, kMeterTop))};
}

std::vector<uint8_t> Lcd(int offset, std::string_view text, uint8_t device) {
    std::vector<uint8_t> out(kSysExHeader.begin(), kSysExHeader.end());
    offset = std::clamp(offset, 0, kLcdSize - 1);
    out.push_back(device);
    out.push_back(kLcd);
    out.push_back(uint8_t(offset));
    // Room is what is left of the 112-character display, so offset 110 keeps at most 2 characters.
    const size_t room = size_t(kLcdSize - offset);
    // Bytes outside printable ASCII become spaces, so every data byte in the exclusive stays below
    // 0x80.
    for (char c : text.substr(0, room)) out.push_back(c >= 0x20 && c < 0x7F ? uint8_t(c) : ' ');
    out.push_back(kSysExEnd);
    return out;
}

std::array<uint8_t, kChallengeBytes> ChallengeResponse(const std::array<uint8_t, kChallengeBytes>& c) {
    const int l1 = c[0], l2 = c[1], l3 = c[2], l4 = c[3];
    // Each response byte is masked to 7 bits so that it is a valid data byte inside the exclusive.
    return {uint8_t(0x7F & (l1 + (l2 ^ 0xA) - l4)), uint8_t(0x7F & ((l3 >> 4) ^ (l1 + l4))),
            uint8_t(0x7F & ((l4 - (l3 << 2)) ^ (l1 | l2))),
            uint8_t(0x7F & (l2 - l3 + (0xF0 ^ (l4 << 4))))};
}

std::vector<uint8_t> ConnectionReply(const Event& query) {
    std::vector<uint8_t> out(kSysExHeader.begin(), kSysExHeader.end());
    out.push_back(query.device);
    out.push_back(kHostConnectionReply);
    out.insert(out.end(), query.serial.begin(), query.serial.end());
    const auto r = ChallengeResponse(query.challenge);
    out.insert(out.end(), r.begin(), r.end());
    out.push_back(kSysExEnd);
    return out;
}

}  // namespace midi::mackie
