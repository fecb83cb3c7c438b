/*
 * Scans hex and decimal numbers from text, skipping leading white space and one sign and stopping
 * at the first non-digit. It also builds version and message text.
 */
#include "flashupdate/core/textscan.h"

#include <cctype>
#include <climits>

#include "device/wire.h"

namespace textscan {

namespace {

const char* SkipSpaceAndSign(const char* p, bool& negative) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    return p;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ScanHex(const char* text, uint32_t& value) {
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    bool digits = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        digits = true;  // "0x" alone still reads as the number 0
        p += 2;
    }
    uint32_t result = 0;
    for (int d; (d = HexDigit(*p)) >= 0; ++p) {
        // Digits beyond eight shift out of the top, so only the last eight count.
        result = (result << 4) | uint32_t(d);
        digits = true;
    }
    if (!digits) return false;
    // A minus sign negates modulo 2^32, so "-1" gives 0xFFFFFFFF.
    value = negative ? 0u - result : result;
    return true;
}

bool ScanDecimal(const char* text, int32_t& value) {
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        result = result * 10 + (*p - '0');
        // Clamping one past INT_MAX lets "-2147483648" negate exactly. Larger negatives become
        // INT_MIN and larger positives become INT_MAX.
        if (result > int64_t(INT_MAX) + 1) result = int64_t(INT_MAX) + 1;
    }
    if (negative) result = -result;
    value = result > INT_MAX ? INT_MAX : int32_t(result);
    return true;
}

std::string FormatVersion(uint32_t version) {
    return std::to_string(wire::VersionMajor(version)) + "." +
           std::to_string(wire::VersionMinor(version)) + "." +
           std::to_string(wire::VersionBuild(version));
}

std::string WithText(const char* format, const std::string& text) {
    std::string out(format);
    auto at = out.find("%s");
    // Only the first %s is replaced, so later ones remain for another call, as BuildSummary does.
    if (at != std::string::npos) out.replace(at, 2, text);
    return out;
}

}  // namespace textscan
