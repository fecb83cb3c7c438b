/*
 * Turns device values into the text coralctl prints: hexadecimal numbers, firmware versions, gains
 * in decibels relative to wire::kUnityGain, and pans and nominal levels with a name when they
 * match a known value. Flag and clock-source masks become lists of names, and a meter frame
 * becomes a status line followed by one line per meter with its dBFS value and a bar. The numeric
 * pieces go through a small snprintf wrapper into a fixed 96-byte buffer. Decibel values show one
 * decimal, and a negative zero is printed as 0.0.
 */
#include "tools/coralctl/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "device/wire.h"
#include "tools/coralctl/names.h"

namespace coralctl {
namespace {

// The bar is empty at or below -60 dBFS and full at 0 dBFS, filling in proportion to decibels
// between the two.
constexpr double kMeterBarFloorDb = -60.0;

std::string Printf(const char* format, auto... args) {
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// One decimal, never "-0.0".
std::string OneDecimal(double value) {
    // Example: -0.04 prints as "-0.0" with %.1f and is returned as "0.0".
    std::string text = Printf("%.1f", value);
    return text == "-0.0" ? "0.0" : text;
}

}  // namespace

std::string FormatHex(uint32_t value, int digits) { return Printf("0x%0*X", digits, value); }

std::string FormatVersion(uint32_t version) {
    return Printf("%u.%02u.%u", wire::VersionMajor(version), wire::VersionMinor(version),
                  wire::VersionBuild(version));
}

// Zero or negative linear values are silence. Examples, with unity at 16777216: unity gives
// "0.0dB" with no sign, 33554432 gives "+6.0dB", and 8388608 gives "-6.0dB".
std::string FormatGainDb(int32_t linear) {
    if (linear <= 0) return "-infdB";
    const std::string db = OneDecimal(20.0 * std::log10(double(linear) / wire::kUnityGain));
    // Only a nonzero, non-negative result gets "+", so unity never reads "+0.0dB".
    const bool positive = db != "0.0" && db.front() != '-';
    return (positive ? "+" : "") + db + "dB";
}

// The raw value comes first with the decibels in parentheses, unless dbOnly asks for the decibels
// alone.
std::string FormatGain(int32_t linear, bool dbOnly) {
    if (dbOnly) return FormatGainDb(linear);
    return std::to_string(linear) + " (" + FormatGainDb(linear) + ")";
}

std::string FormatSwitch(int32_t value) { return value != 0 ? "on" : "off"; }

// A name is added only on an exact match; every other value prints as its bare number.
std::string FormatPan(int32_t pan) {
    struct Named { int32_t pan; const char* name; };
    static constexpr Named kNamed[] = {
        {wire::kPanLeft, "left"}, {wire::kPanCentre, "centre"}, {wire::kPanRight, "right"}};
    for (const Named& n : kNamed)
        if (pan == n.pan) return std::to_string(pan) + " (" + n.name + ")";
    return std::to_string(pan);
}

std::string FormatNominal(int32_t level) {
    for (const NominalName& n : kNominalNames)
        if (level == n.level) return std::string(n.text) + " (" + std::to_string(level) + ")";
    return std::to_string(level);
}

// A source outside the names table prints as its number. The rate follows as a plain number.
std::string FormatClock(int32_t source, int32_t rate) {
    const std::string name = source >= 0 && source < wire::kClockSourceCount
                                 ? wire::kClockSourceNames[source]
                                 : std::to_string(source);
    return name + " " + std::to_string(rate);
}

// The hexadecimal value comes first, then the name of each set bit in table order. Bits without a
// name appear only in the hexadecimal value.
std::string FormatFlags(uint32_t flags) {
    std::string text = Printf("0x%08x", flags);
    for (const FlagName& f : kFlagNames)
        if (flags & f.bit) text += std::string(" ") + f.name;
    return text;
}

// Bit i stands for clock source i. A mask with no known bit set reads "none".
std::string FormatClockSources(uint32_t mask) {
    std::string text;
    for (int i = 0; i < wire::kClockSourceCount; ++i) {
        if (!(mask & (1u << i))) continue;
        if (!text.empty()) text += ' ';
        text += wire::kClockSourceNames[i];
    }
    return text.empty() ? "none" : text;
}

std::string FormatDbfs(int32_t peak) {
    if (peak <= 0) return "-inf";
    return OneDecimal(20.0 * std::log10(double(peak) / wire::meters::kFullScale));
}

// Worked example: a peak at -30 dBFS gives a fraction of 0.5, lighting 16 of 32 cells. Below -60
// dBFS the fraction goes negative and the clamp lights none.
std::string MeterBar(int32_t peak, int width) {
    int lit = 0;
    if (peak > 0) {
        const double db = 20.0 * std::log10(double(peak) / wire::meters::kFullScale);
        const double fraction = (db - kMeterBarFloorDb) / -kMeterBarFloorDb;
        // Rounded, so a full-scale peak (a hair below 2^31) lights every cell.
        lit = std::clamp(int(std::lround(fraction * width)), 0, width);
    }
    return std::string(size_t(lit), '#') + std::string(size_t(width - lit), '.');
}

// Each MIDI direction that has activity adds its word, and " -" stands in when neither bit is set.
std::string FormatMeterStatus(uint32_t status) {
    std::string midi;
    if (status & wire::meters::kMidiInBit) midi += " in";
    if (status & wire::meters::kMidiOutBit) midi += " out";
    return Printf("status 0x%08x  clock present: ", status) +
           FormatClockSources(status & wire::meters::kClockPresentMask) +
           "  MIDI:" + (midi.empty() ? " -" : midi);
}

// The status word is read first. Then outputMeters + inputMeters signed 32-bit peaks follow from
// kValues, with buses first. Inputs are numbered from 0 again: with 4 buses, value 5 prints as "in
// 1".
std::vector<std::string> FormatMeterFrame(const uint8_t* reply, uint32_t outputMeters,
                                          uint32_t inputMeters) {
    constexpr int kBarWidth = 32;
    std::vector<std::string> lines{FormatMeterStatus(wire::GetU32(reply, wire::meters::kStatusWord))};
    for (uint32_t i = 0; i < outputMeters + inputMeters; ++i) {
        const int32_t peak = wire::GetI32(reply, wire::meters::kValues + size_t(i) * 4);
        const bool bus = i < outputMeters;
        lines.push_back(Printf("%-4s%2u %6s dBFS  ", bus ? "bus" : "in", bus ? i : i - outputMeters,
                               FormatDbfs(peak).c_str()) +
                        MeterBar(peak, kBarWidth));
    }
    return lines;
}

// Eight words to a line, each line led by its byte address, so line k starts at address + 32k. The
// last line may be shorter, and a count of 0 gives no lines.
std::vector<std::string> FormatFlashDump(uint32_t address, const uint32_t* words, uint32_t count) {
    constexpr uint32_t kPerLine = 8;
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < count; i += kPerLine) {
        std::string line = Printf("0x%08x:", address + i * 4);
        for (uint32_t j = i; j < std::min(count, i + kPerLine); ++j) line += Printf(" %08x", words[j]);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace coralctl
