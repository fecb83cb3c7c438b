// Number scanning and formatting the way the update files and the window
// expect them: "%x" and "%d" scans that stop at the first foreign
// character, and the version word shown as three numbers.
#pragma once

#include <cstdint>
#include <string>

namespace textscan {

// Like "%x": skips leading white space, takes an optional sign and 0x
// prefix, then hexadecimal digits up to the first other character. Values
// wider than 32 bits keep their low 32 bits; a minus sign negates modulo
// 2^32. False (value untouched) when no digit is found.
bool ScanHex(const char* text, uint32_t& value);

// Like "%d": white space, optional sign, decimal digits. Out-of-range
// values saturate instead of overflowing. False when no digit is found.
bool ScanDecimal(const char* text, int32_t& value);

// Bits 31-24, 23-16 and 15-8 as "%d.%d.%d"; bits 7-0 are not shown.
std::string FormatVersion(uint32_t version);

// The first "%s" of `format` replaced by `text`.
std::string WithText(const char* format, const std::string& text);

}  // namespace textscan
