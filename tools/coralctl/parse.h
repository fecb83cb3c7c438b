// Turning coralctl's command-line words into the values the interface
// takes. Every parser is pure: it returns false and a message for the user
// instead of guessing, so a typo never reaches the hardware.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coralctl {

// A signed 32-bit integer, decimal or 0x-hexadecimal.
bool ParseInt(std::string_view text, int32_t& value, std::string& error);
// A channel, bus or pipe index: a non-negative integer.
bool ParseIndex(std::string_view text, int& value, std::string& error);
// An unsigned 32-bit value (address, mask), decimal or 0x-hexadecimal.
bool ParseU32(std::string_view text, uint32_t& value, std::string& error);
// A flash data word: always hexadecimal, the 0x prefix optional, as
// `flash read` prints them.
bool ParseHexWord(std::string_view text, uint32_t& value, std::string& error);

// A linear gain: the raw driver value (16777216 is unity), or decibels
// with a "dB" suffix ("-6dB", "-6.5dB", "-infdB"). With `dbDefault`, a plain
// number is taken as decibels too. The dB form converts as the console
// does: trunc(10^(dB/20) * 16777216).
bool ParseGain(std::string_view text, bool dbDefault, int32_t& value, std::string& error);
// on/off, 1/0, true/false, yes/no.
bool ParseSwitch(std::string_view text, int32_t& value, std::string& error);
// 0 (left) .. 255 (right), or left, centre/center, right.
bool ParsePan(std::string_view text, int32_t& value, std::string& error);
// "+4" or "-10" (the wire levels 0 and 2), or a raw level.
bool ParseNominal(std::string_view text, int32_t& value, std::string& error);
// -1 (leave unchanged), a source index 0..5, or its name in any case.
bool ParseClockSource(std::string_view text, int32_t& value, std::string& error);
// -1 (leave unchanged) or a sample rate in Hz, which must be one the
// interfaces know.
bool ParseSampleRate(std::string_view text, int32_t& value, std::string& error);
// A flag mask: a number, or flag names joined with '+' or ','
// ("professional", "applied").
bool ParseFlagMask(std::string_view text, uint32_t& value, std::string& error);

// A run of `words` flash words from `address`: word-aligned, at least one
// word, and inside the 2 MiB flash.
bool CheckFlashRange(uint32_t address, uint64_t words, std::string& error);
// An erase address: inside the flash and the first byte of its sector.
bool CheckSectorStart(uint32_t address, std::string& error);

}  // namespace coralctl
