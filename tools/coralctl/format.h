// How coralctl shows the interface's values. Pure functions: the same
// value always prints the same way, and what `get` prints `set` accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace coralctl {

// "0x" and upper-case hex digits, at least `digits` of them: 0xCB8, 0x0000E000.
std::string FormatHex(uint32_t value, int digits = 1);

// A version word as major.minor(2 digits).build: 0x01020300 -> "1.02.3".
std::string FormatVersion(uint32_t version);

// Decibels of a linear gain relative to unity, one decimal, with the dB
// suffix so the text can be handed back to `set`: "-6.0dB", "-infdB" for a
// zero or negative gain.
std::string FormatGainDb(int32_t linear);
// The raw value with its dB value: "8408526 (-6.0dB)"; only the dB text
// when `dbOnly`.
std::string FormatGain(int32_t linear, bool dbOnly);
std::string FormatSwitch(int32_t value);  // non-zero is on
std::string FormatPan(int32_t pan);       // "127 (centre)", "0 (left)", "64"
// "+4" or "-10" with the raw level in brackets when it is one of the known
// levels, else the raw level alone.
std::string FormatNominal(int32_t level);
// Clock source by name where it has one, then the rate: "Word 48000".
std::string FormatClock(int32_t source, int32_t rate);
// Hexadecimal word and the names of the bits set: "0x00000003 applied professional".
std::string FormatFlags(uint32_t flags);
// Names of the clock sources whose bits are set: "Internal Word ADAT".
std::string FormatClockSources(uint32_t mask);

// A meter peak (full scale 2^31) in dBFS with one decimal, "-inf" for silence.
std::string FormatDbfs(int32_t peak);
// A bar of `width` cells from -60 dBFS to full scale.
std::string MeterBar(int32_t peak, int width);
// The meter status word: clock sources present and MIDI activity.
std::string FormatMeterStatus(uint32_t status);

// One meter reply (wire::meters layout) as text: the status line, then
// one line per output bus and per input.
std::vector<std::string> FormatMeterFrame(const uint8_t* reply, uint32_t outputMeters,
                                          uint32_t inputMeters);

// Flash words as lines of eight: "0x0000e000: ffffffff ffffffff ...".
std::vector<std::string> FormatFlashDump(uint32_t address, const uint32_t* words, uint32_t count);

}  // namespace coralctl
