// A Mackie Control surface emulated in the test's process, behind the
// transport seam: what the console sends it is kept with the time of a
// test clock, and the test presses, touches and moves it by sending bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/midi/mackie.h"
#include "console/midi/transport.h"

namespace testsupport {

struct TestClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

class EmulatedSurface : public midi::Transport {
public:
    struct Sent {
        std::chrono::steady_clock::time_point at;
        std::vector<uint8_t> bytes;
    };
    explicit EmulatedSurface(TestClock& clock) : clock(clock) {}

    bool Send(const std::vector<uint8_t>& bytes) override {
        if (!connected) return false;
        sent.push_back({clock.now, bytes});
        return true;
    }
    bool Connected() const override { return connected; }

    // ---- the surface's side
    void Bytes(const std::vector<uint8_t>& bytes) { Received(bytes.data(), bytes.size()); }
    void Touch(int strip, bool down) {
        const int n = strip == midi::mackie::kMasterFader ? midi::mackie::note::kMasterTouch
                                                          : midi::mackie::note::kFaderTouch + strip;
        Bytes({0x90, uint8_t(n), uint8_t(down ? 0x7F : 0)});
    }
    void Move(int strip, int bend) { Bytes({uint8_t(0xE0 | strip), uint8_t(bend & 0x7F), uint8_t(bend >> 7)}); }
    void Press(uint8_t note) {
        Bytes({0x90, note, 0x7F});
        Bytes({0x90, note, 0x00});
    }
    void Unplug() {
        connected = false;
        Connection(false);
    }
    void Plug() {
        connected = true;
        Connection(true);
    }

    // ---- what it was sent
    void Clear() { sent.clear(); }
    // Pitch bends to `strip`, in order, from the `from`th message sent.
    std::vector<int> Bends(int strip, size_t from = 0) const {
        std::vector<int> out;
        for (size_t i = from; i < sent.size(); ++i)
            if (const Sent& s = sent[i]; s.bytes.size() == 3 && s.bytes[0] == (0xE0 | strip))
                out.push_back(s.bytes[1] | s.bytes[2] << 7);
        return out;
    }
    // The last velocity sent for LED `note`.
    std::optional<int> Led(uint8_t note) const {
        std::optional<int> v;
        for (const Sent& s : sent)
            if (s.bytes.size() == 3 && s.bytes[0] == 0x90 && s.bytes[1] == note) v = s.bytes[2];
        return v;
    }
    std::optional<int> Ring(int strip) const {
        std::optional<int> v;
        for (const Sent& s : sent)
            if (s.bytes.size() == 3 && s.bytes[0] == 0xB0 && s.bytes[1] == 0x30 + strip) v = s.bytes[2];
        return v;
    }
    // The scribble-strip exclusives, in order, from the `from`th message sent.
    std::vector<Sent> LcdMessages(size_t from = 0) const {
        std::vector<Sent> out;
        for (size_t i = from; i < sent.size(); ++i)
            if (const Sent& s = sent[i]; s.bytes.size() >= 8 && s.bytes[0] == 0xF0 && s.bytes[5] == midi::mackie::kLcd)
                out.push_back(s);
        return out;
    }
    // The display as the surface would show it after every exclusive so far.
    std::string Display() const {
        std::string d(midi::mackie::kLcdSize, ' ');
        for (const Sent& s : LcdMessages()) {
            const size_t at = s.bytes[6];
            for (size_t i = 7; i + 1 < s.bytes.size() && at + i - 7 < d.size(); ++i) d[at + i - 7] = char(s.bytes[i]);
        }
        return d;
    }
    // The strips (0..7) whose cells an exclusive covers.
    static std::vector<int> StripsOf(const Sent& lcd) {
        const int at = lcd.bytes[6];
        const int count = int(lcd.bytes.size()) - 8;
        std::vector<int> strips;
        for (int s = 0; s < midi::mackie::kStrips; ++s)
            for (int line = 0; line < 2; ++line) {
                const int from = line * midi::mackie::kLcdLine + s * midi::mackie::kLcdCells;
                if (from < at + count && at < from + midi::mackie::kLcdCells &&
                    (strips.empty() || strips.back() != s))
                    strips.push_back(s);
            }
        return strips;
    }

    std::vector<Sent> sent;
    bool connected = true;

private:
    TestClock& clock;
};

}  // namespace testsupport
