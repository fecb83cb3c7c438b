// The Mackie Control protocol, the surface's side and the console's: what
// the surface's messages mean, and the bytes that move its faders, light its
// buttons and rings, write its scribble strips and show its meters. Plain
// C++; every note, controller and byte of the protocol is here once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/midi/midiwire.h"

namespace midi::mackie {

inline constexpr int kStrips = 8;
// The master fader's pitch-bend channel (the strips use 0..7).
inline constexpr int kMasterFader = 8;

// Buttons are notes on channel 1: velocity 127 pressed, 0 released; the
// same notes light their LEDs (127 on, 0 off, 1 blinking).
namespace note {
inline constexpr uint8_t kRecArm = 0x00;    // + strip
inline constexpr uint8_t kSolo = 0x08;      // + strip
inline constexpr uint8_t kMute = 0x10;      // + strip
inline constexpr uint8_t kSelect = 0x18;    // + strip
inline constexpr uint8_t kVPotPush = 0x20;  // + strip
inline constexpr uint8_t kBankLeft = 0x2E;
inline constexpr uint8_t kBankRight = 0x2F;
inline constexpr uint8_t kChannelLeft = 0x30;
inline constexpr uint8_t kChannelRight = 0x31;
inline constexpr uint8_t kF1 = 0x36;  // .. F8 = 0x3D
inline constexpr int kFunctionKeys = 8;
inline constexpr uint8_t kShift = 0x46;
inline constexpr uint8_t kUndo = 0x51;  // with Shift held: redo
inline constexpr uint8_t kFaderTouch = 0x68;  // + strip; the master's is 0x70
inline constexpr uint8_t kMasterTouch = 0x70;
}  // namespace note

// The V-Pots' rotation: controller 0x10 + strip, bit 6 set turning left,
// the low six bits how many steps. Their LED rings: controller 0x30 + strip.
inline constexpr uint8_t kVPotController = 0x10;
inline constexpr uint8_t kRingController = 0x30;
enum class RingMode : uint8_t { Dot = 0, BoostCut = 1, Wrap = 2, Spread = 3 };
inline constexpr int kRingPositions = 11;  // 1..11 lit, 0 dark

// Meters: channel pressure, strip in the high nibble, level 0..kMeterTop.
inline constexpr int kMeterTop = 12;

// System exclusive: F0 00 00 66 <device> <command> ... F7.
inline constexpr std::array<uint8_t, 4> kSysExHeader = {0xF0, 0x00, 0x00, 0x66};
inline constexpr uint8_t kDeviceMain = 0x14;
inline constexpr uint8_t kHostConnectionQuery = 0x01;  // from the surface: serial, challenge
inline constexpr uint8_t kHostConnectionReply = 0x02;  // to it: serial, response
inline constexpr uint8_t kLcd = 0x12;                  // offset, characters
inline constexpr int kLcdCells = 7;                    // characters a strip has on a line
inline constexpr int kLcdLine = kStrips * kLcdCells;   // 56
inline constexpr int kLcdSize = 2 * kLcdLine;          // the top line, then the bottom
inline constexpr int kSerialBytes = 7;
inline constexpr int kChallengeBytes = 4;

// What one message from the surface asks for.
struct Event {
    enum class Kind : uint8_t {
        None,       // not the surface's, or out of range: ignored
        Fader,      // strip (0..7, kMasterFader), value 0..16383
        Touch,      // strip, value 1 touched, 0 released
        VPot,       // strip, value: steps, negative to the left
        Button,     // note, value 1 pressed, 0 released
        Connect,    // the surface's connection query: serial, challenge
    };
    Kind kind = Kind::None;
    int strip = 0;
    int value = 0;
    uint8_t note = 0;
    uint8_t device = kDeviceMain;
    std::array<uint8_t, kSerialBytes> serial{};
    std::array<uint8_t, kChallengeBytes> challenge{};
    bool operator==(const Event&) const = default;
};
Event Decode(const Message& message);

// ---- to the surface
std::vector<uint8_t> Fader(int strip, int value14);
std::vector<uint8_t> Led(uint8_t note, bool on);
// `position` 0 (dark) .. kRingPositions; `centre` lights the LED below.
std::vector<uint8_t> Ring(int strip, int position, RingMode mode, bool centre = false);
std::vector<uint8_t> Meter(int strip, int level);
// Characters from `offset` (0..kLcdSize-1); what is not printable ASCII is
// sent as a space, and nothing past the display's end.
std::vector<uint8_t> Lcd(int offset, std::string_view text, uint8_t device = kDeviceMain);
// The answer to a connection query.
std::vector<uint8_t> ConnectionReply(const Event& query);
std::array<uint8_t, kChallengeBytes> ChallengeResponse(const std::array<uint8_t, kChallengeBytes>& c);

}  // namespace midi::mackie
