// coralctl's word parsers: what is accepted, what it becomes, and that
// everything else is refused rather than guessed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "device/wire.h"
#include "tools/coralctl/parse.h"

namespace coralctl {
namespace {

using IntParser = std::function<bool(std::string_view, int64_t&, std::string&)>;

// A row of the table: a parser's key in Parsers(), the word given to it, whether it must accept
// the word, and the value expected when it does.
struct ParseCase {
    const char* parser;
    const char* text;
    bool ok;
    int64_t value;
};

// gtest calls this to show a failing parameter, so the report reads as the parser and the word
// rather than raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.parser << " \"" << c.text << "\"";
}

// Wraps a parser whose output has type T into one int64_t signature so every parser fits one map;
// int64_t holds every int32_t and uint32_t unchanged.
template <typename T, typename F>
IntParser Adapt(F f) {
    return [f](std::string_view t, int64_t& v, std::string& e) {
        // Value-initialised, so v receives a defined value even when the parser refuses and writes
        // nothing.
        T out{};
        const bool ok = f(t, out, e);
        v = int64_t(out);
        return ok;
    };
}

// Built on the first call and shared by every case after it.
const std::map<std::string, IntParser>& Parsers() {
    static const std::map<std::string, IntParser> parsers = {
        {"int", Adapt<int32_t>(ParseInt)},
        {"index", Adapt<int>(ParseIndex)},
        {"u32", Adapt<uint32_t>(ParseU32)},
        {"hexword", Adapt<uint32_t>(ParseHexWord)},
        {"gain", Adapt<int32_t>([](std::string_view t, int32_t& v, std::string& e) {
             return ParseGain(t, false, v, e);
         })},
        {"gain-db", Adapt<int32_t>([](std::string_view t, int32_t& v, std::string& e) {
             return ParseGain(t, true, v, e);
         })},
        {"switch", Adapt<int32_t>(ParseSwitch)},
        {"pan", Adapt<int32_t>(ParsePan)},
        {"nominal", Adapt<int32_t>(ParseNominal)},
        {"source", Adapt<int32_t>(ParseClockSource)},
        {"rate", Adapt<int32_t>(ParseSampleRate)},
        {"flags", Adapt<uint32_t>(ParseFlagMask)},
    };
    return parsers;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, AcceptsOrRefuses) {
    const ParseCase& c = GetParam();
    int64_t value = -12345;
    std::string error;
    // at throws for a key missing from the map, so a misspelt parser name in a row fails instead
    // of passing.
    const bool ok = Parsers().at(c.parser)(c.text, value, error);
    // The parser's message is printed, so a wrong accept or refuse shows its reason.
    ASSERT_EQ(ok, c.ok) << c.parser << " '" << c.text << "': " << error;
    if (ok)
        EXPECT_EQ(value, c.value) << c.parser << " '" << c.text << "'";
    else
        EXPECT_NE(error.find(c.text), std::string::npos) << "the message names the word: " << error;
}

// int takes 0x hex and exactly the int32 range, so "2147483648" is one past it. hexword reads bare
// hex, and nine digits cannot fit. gain reads a number without "dB" (in any case) as the raw
// value, so "-6" stays -6, and +6dB gives 16777216 × 10^(6/20) ≈ 33474946. gain-db reads a plain
// number as dB, so 16777216 is refused. switch refuses "2", although FormatSwitch prints any
// non-zero as on. flags joins whole names with + or , in any case, so "pro" and a trailing "+" are
// refused.
const ParseCase kParseCases[] = {
    {"int", "0x10", true, 16},
    {"int", "-1", true, -1},
    {"int", "2147483647", true, 2147483647},
    {"int", "-2147483648", true, -2147483648LL},
    {"int", "2147483648", false, 0},
    {"int", "12a", false, 0},
    {"int", "0x", false, 0},
    {"int", "", false, 0},
    {"index", "3", true, 3},
    {"index", "-1", false, 0},
    {"u32", "0xFFFFFFFF", true, 0xFFFFFFFF},
    {"u32", "0x100000000", false, 0},
    {"u32", "57344", true, 0xE000},
    {"hexword", "deadbeef", true, 0xDEADBEEF},
    {"hexword", "0xDEADBEEF", true, 0xDEADBEEF},
    {"hexword", "10", true, 0x10},
    {"hexword", "123456789", false, 0},
    {"hexword", "xyz", false, 0},
    // The console's own reference gains: dB to linear truncates.
    {"gain", "0dB", true, 16777216},
    {"gain", "-6dB", true, 8408526},
    {"gain", "-20dB", true, 1677721},
    {"gain", "-40dB", true, 167772},
    {"gain", "-60dB", true, 16777},
    {"gain", "-66dB", true, 8408},
    {"gain", "-6.5dB", true, 7938160},
    {"gain", "+6dB", true, 33474946},
    {"gain", "6DB", true, 33474946},
    {"gain", "-infdB", true, 0},
    {"gain", "-6", true, -6},  // without the suffix a number is the raw value
    {"gain", "8388608", true, 8388608},
    {"gain", "43dB", false, 0},
    {"gain", "loud", false, 0},
    {"gain", "dB", false, 0},
    {"gain-db", "-6", true, 8408526},
    {"gain-db", "-20dB", true, 1677721},
    {"gain-db", "16777216", false, 0},
    {"switch", "on", true, 1},
    {"switch", "OFF", true, 0},
    {"switch", "1", true, 1},
    {"switch", "no", true, 0},
    {"switch", "2", false, 0},
    {"pan", "left", true, wire::kPanLeft},
    {"pan", "Centre", true, wire::kPanCentre},
    {"pan", "center", true, wire::kPanCentre},
    {"pan", "right", true, wire::kPanRight},
    {"pan", "64", true, 64},
    {"pan", "256", false, 0},
    {"pan", "-1", false, 0},
    {"nominal", "+4", true, wire::kNominalPlus4},
    {"nominal", "-10", true, wire::kNominalMinus10},
    {"nominal", "-10dBV", true, wire::kNominalMinus10},
    {"nominal", "-2", true, -2},
    {"nominal", "hot", false, 0},
    {"source", "Word", true, 2},
    {"source", "spdif", true, 3},
    {"source", "MTC", true, 5},
    {"source", "-1", true, -1},
    {"source", "4", true, 4},
    {"source", "6", false, 0},
    {"source", "Toslink", false, 0},
    {"rate", "48000", true, 48000},
    {"rate", "192000", true, 192000},
    {"rate", "-1", true, -1},
    {"rate", "47999", false, 0},
    {"rate", "44.1k", false, 0},
    {"flags", "2", true, 2},
    {"flags", "0x3", true, 3},
    {"flags", "professional", true, wire::kFlagProfessional},
    {"flags", "applied+professional", true, wire::kFlagApplied | wire::kFlagProfessional},
    {"flags", "Professional,applied", true, wire::kFlagApplied | wire::kFlagProfessional},
    {"flags", "pro", false, 0},
    {"flags", "professional+", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Words, ParseTest, testing::ValuesIn(kParseCases));

struct RangeCase {
    bool sector;  // CheckSectorStart, else CheckFlashRange
    uint32_t address;
    // 64 bits, so a count such as 1 << 40, which does not fit in 32 bits, can stand in the table.
    uint64_t words;
    bool ok;
};

TEST(FlashRangeTest, KeepsRequestsInsideTheFlashAndOnSectorStarts) {
    // CheckFlashRange wants a word-aligned address, at least one word and an end within 0x200000:
    // 0x1FFFFC plus one word ends at 0x200000 and is accepted, while two words end at 0x200004.
    // For CheckSectorStart the words field is unused; below 0x10000 the accepted starts 0x2000 and
    // 0xE000 are multiples of 0x2000, while 0xE004 is not.
    const RangeCase cases[] = {
        {false, 0x0, 1, true},
        {false, 0x20000, 100, true},
        {false, 0x1FFFFC, 1, true},
        {false, 0x1FFFFC, 2, false},
        {false, 0x2, 1, false},
        {false, 0x0, 0, false},
        {false, 0x200000, 1, false},
        {false, 0x0, uint64_t(1) << 40, false},
        {true, 0xE000, 0, true},
        {true, 0xE004, 0, false},
        {true, 0x2000, 0, true},
        {true, 0x10000, 0, true},
        {true, 0x12000, 0, false},  // 64 KiB sectors from 0x10000 upward
        {true, 0x1F0000, 0, true},
        {true, 0x200000, 0, false},
    };
    for (const RangeCase& c : cases) {
        // Declared inside the loop so each case starts with an empty message.
        std::string error;
        const bool ok = c.sector ? CheckSectorStart(c.address, error)
                                 : CheckFlashRange(c.address, c.words, error);
        EXPECT_EQ(ok, c.ok) << std::hex << c.address << " " << std::dec << c.words << ": " << error;
        // An accepted request must leave the message empty, and a refused one must fill it.
        EXPECT_EQ(error.empty(), c.ok) << "a refusal says why";
    }
}

}  // namespace
}  // namespace coralctl
