/*
 * Turns command-line words into interface values, each parser accepting the forms parse.h lists.
 * Integers pass through ParseInteger, which handles an optional sign and a 0x prefix and hands the
 * digits to ParseDigits. Each caller then applies its own range. Names such as on, left or Word
 * are compared in lower case through Lower before any number is tried. Gains in dB go through
 * ParseDecibels and the console's linear conversion. On any failure Quote fills `error` with a
 * message that ends with the offending text, and the parser returns false.
 */
#include "tools/coralctl/parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "device/wire.h"
#include "tools/coralctl/format.h"
#include "tools/coralctl/names.h"

namespace coralctl {
namespace {

// Always returns false, so a parser can fail with one `return Quote(...)`. The message ends with
// the input in quotes: not on/off: 'maybe'.
bool Quote(std::string& error, std::string_view what, std::string_view text) {
    error = std::string(what) + ": '" + std::string(text) + "'";
    return false;
}

// Whole-text integer in the given base; no sign handling here.
bool ParseDigits(std::string_view text, int base, uint64_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Into an unsigned target, from_chars refuses a leading '-' or '+' and reports an error past
    // 64 bits. Together with ptr == end, this rejects trailing text such as "12abc".
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

// Decimal, or hexadecimal with 0x; a leading '-' when `allowSign`.
bool ParseInteger(std::string_view text, bool allowSign, int64_t& value) {
    bool negative = false;
    // "+5" and "-5" are accepted only when signs are allowed; otherwise the sign reaches
    // ParseDigits and fails there.
    if (allowSign && !text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size must be above 2, so a bare "0x" stays decimal and fails as digits. A sign comes
    // before the prefix: "-0x10" gives -16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    // The cap of 2^32 keeps the negation inside int64 and leaves the real range to each caller.
    // "-2147483648" (magnitude 2^31) passes on to ParseInt. "4294967296" passes here and is
    // refused by ParseU32.
    if (!ParseDigits(text, base, magnitude) || magnitude > (uint64_t(1) << 32)) return false;
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

std::string Lower(std::string_view text) {
    // Each byte goes through unsigned char, so bytes above 127 reach tolower as non-negative
    // values.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool EndsWithDb(std::string_view text) {
    // The suffix matches in any case: "dB", "DB" and "db" all count.
    return text.size() >= 2 && Lower(text.substr(text.size() - 2)) == "db";
}

bool ParseDecibels(std::string_view text, double& db) {
    // "-inf" in any case means silence. "inf" and "+inf" parse as infinite and are refused by the
    // isfinite check below, as is "nan".
    if (Lower(text) == "-inf") {
        db = -std::numeric_limits<double>::infinity();
        return true;
    }
    // The plus is removed because from_chars for double does not take a leading '+'.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, db);
    return ec == std::errc() && ptr == end && std::isfinite(db);
}

}  // namespace

bool ParseInt(std::string_view text, int32_t& value, std::string& error) {
    int64_t wide = 0;
    // The int64 result is narrowed only after the range check, so 2147483648 is refused rather
    // than wrapped.
    if (!ParseInteger(text, true, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max())
        return Quote(error, "not a 32-bit integer", text);
    value = int32_t(wide);
    return true;
}

bool ParseIndex(std::string_view text, int& value, std::string& error) {
    int64_t wide = 0;
    // Signs are not allowed, so "-1" and "+1" both fail. "0x10" gives 16.
    if (!ParseInteger(text, false, wide) || wide > std::numeric_limits<int32_t>::max())
        return Quote(error, "not an index (0 or more)", text);
    value = int(wide);
    return true;
}

bool ParseU32(std::string_view text, uint32_t& value, std::string& error) {
    int64_t wide = 0;
    if (!ParseInteger(text, false, wide) || wide > std::numeric_limits<uint32_t>::max())
        return Quote(error, "not an unsigned 32-bit number", text);
    value = uint32_t(wide);
    return true;
}

bool ParseHexWord(std::string_view text, uint32_t& value, std::string& error) {
    std::string_view digits = text;
    // Digits are always hexadecimal, so "10" is 0x10. More than 8 digits is refused before
    // parsing, which keeps the value within 32 bits.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    uint64_t wide = 0;
    if (digits.size() > 8 || !ParseDigits(digits, 16, wide))
        return Quote(error, "not a hexadecimal 32-bit word", text);
    value = uint32_t(wide);
    return true;
}

bool ParseGain(std::string_view text, bool dbDefault, int32_t& value, std::string& error) {
    const bool hasSuffix = EndsWithDb(text);
    // With no suffix and no dbDefault, the text is a raw value, and ParseInt's own message is the
    // error.
    if (!hasSuffix && !dbDefault) return ParseInt(text, value, error);
    std::string_view number = hasSuffix ? text.substr(0, text.size() - 2) : text;
    double db = 0;
    if (!ParseDecibels(number, db)) return Quote(error, "not a gain in dB", text);
    // Truncated toward zero, as every gain conversion of the console does.
    const double linear = std::trunc(std::pow(10.0, db / 20.0) * double(wire::kUnityGain));
    // Only positive dB can reach this. 2^31 / 2^24 = 128, which is about +42.1 dB, the limit the
    // message names.
    if (linear > double(std::numeric_limits<int32_t>::max()))
        return Quote(error, "gain too large for the interface (at most +42.1dB)", text);
    value = int32_t(linear);
    return true;
}

bool ParseSwitch(std::string_view text, int32_t& value, std::string& error) {
    struct Word { const char* text; int32_t value; };
    static constexpr Word kWords[] = {{"on", 1},   {"off", 0}, {"1", 1},   {"0", 0},
                                      {"true", 1}, {"false", 0}, {"yes", 1}, {"no", 0}};
    const std::string lower = Lower(text);
    // The match is whole-word and case-insensitive: "ON" and "Yes" work, while "o" does not.
    for (const Word& w : kWords)
        if (lower == w.text) {
            value = w.value;
            return true;
        }
    return Quote(error, "not on/off", text);
}

bool ParsePan(std::string_view text, int32_t& value, std::string& error) {
    struct Word { const char* text; int32_t value; };
    static constexpr Word kWords[] = {
        {"left", wire::kPanLeft}, {"centre", wire::kPanCentre}, {"center", wire::kPanCentre},
        {"right", wire::kPanRight}};
    const std::string lower = Lower(text);
    for (const Word& w : kWords)
        if (lower == w.text) {
            value = w.value;
            return true;
        }
    // Names are tried first, then a number. The number takes no sign, so negatives fail; above
    // kPanRight fails too.
    int64_t wide = 0;
    if (!ParseInteger(text, false, wide) || wide > wire::kPanRight)
        return Quote(error, "not a pan position (0..255, left, centre, right)", text);
    value = int32_t(wide);
    return true;
}

bool ParseNominal(std::string_view text, int32_t& value, std::string& error) {
    // The bare form must match exactly and the unit form matches in any case. "-10" stops at the
    // kNominalMinus10 entry, so the settable level is sent, never the readback level.
    for (const NominalName& n : kNominalNames)
        if (text == n.text || Lower(text) == Lower(n.textWithUnit)) {
            value = n.level;
            return true;
        }
    // ParseInt's message is replaced by one that lists the accepted forms.
    if (!ParseInt(text, value, error))
        return Quote(error, "not a nominal level (+4, -10 or a raw level)", text);
    return true;
}

bool ParseClockSource(std::string_view text, int32_t& value, std::string& error) {
    const std::string lower = Lower(text);
    // The position in kClockSourceNames is the value sent, so "word" gives that name's index.
    for (int i = 0; i < wire::kClockSourceCount; ++i)
        if (lower == Lower(wire::kClockSourceNames[i])) {
            value = i;
            return true;
        }
    int32_t number = 0;
    std::string ignored;
    // The integer form covers -1 (leave unchanged) and each source index. ParseInt's message is
    // discarded in favour of the clock message.
    if (!ParseInt(text, number, ignored) || number < -1 || number >= wire::kClockSourceCount)
        return Quote(error, "not a clock source (-1, 0..5 or Internal, 1394, Word, SPDIF, ADAT, MTC)",
                     text);
    value = number;
    return true;
}

bool ParseSampleRate(std::string_view text, int32_t& value, std::string& error) {
    int32_t number = 0;
    std::string ignored;
    // Only -1 or a member of kSampleRates is accepted. "44100" passes; "44000" is refused, as is
    // any non-number.
    const bool known = ParseInt(text, number, ignored) &&
                       (number == -1 || std::ranges::find(wire::kSampleRates, number) !=
                                            std::end(wire::kSampleRates));
    if (!known)
        return Quote(error, "not a sample rate (-1, 44100, 48000, 88200, 96000, 176400, 192000)",
                     text);
    value = number;
    return true;
}

bool ParseFlagMask(std::string_view text, uint32_t& value, std::string& error) {
    std::string ignored;
    // A number is taken as the mask directly; names are tried only when it fails.
    if (ParseU32(text, value, ignored)) return true;
    uint32_t mask = 0;
    size_t start = 0;
    const std::string lower = Lower(text);
    // Pieces are split at '+' or ','. "professional+applied" ORs both bits. An empty piece, as in
    // "applied+", "a,,b" or empty text, finds no flag and fails the whole mask.
    while (start <= lower.size()) {
        size_t stop = lower.find_first_of("+,", start);
        if (stop == std::string::npos) stop = lower.size();
        const std::string name = lower.substr(start, stop - start);
        const FlagName* flag = FindFlag(name);
        if (!flag) return Quote(error, "not a flag mask (a number or professional, applied)", text);
        mask |= flag->bit;
        start = stop + 1;
    }
    value = mask;
    return true;
}

bool CheckFlashRange(uint32_t address, uint64_t words, std::string& error) {
    // Flash words are 4 bytes, so an address such as 0x1002 is refused before the length is
    // checked.
    if (address % 4 != 0) return Quote(error, "flash address is not a multiple of 4", FormatHex(address));
    if (words == 0) return Quote(error, "no words", FormatHex(address));
    // The sum is done in 64 bits, so an address near 2^32 cannot wrap. A run ending exactly at
    // kFlashBytes is accepted.
    if (uint64_t(address) + words * 4 > wire::kFlashBytes)
        return Quote(error, "beyond the end of the flash (0x200000)",
                     FormatHex(address) + " + " + std::to_string(words) + " words");
    return true;
}

bool CheckSectorStart(uint32_t address, std::string& error) {
    if (address >= wire::kFlashBytes)
        return Quote(error, "beyond the end of the flash (0x200000)", FormatHex(address));
    // An address inside a sector is refused, and the message names that sector's start so the user
    // can retype it.
    if (wire::SectorStart(address) != address)
        return Quote(error, "not the start of a sector (that sector starts at " +
                                FormatHex(wire::SectorStart(address)) + ")",
                     FormatHex(address));
    return true;
}

}  // namespace coralctl
