// How coralctl prints the interface's values, and that the first word of
// what `get` prints is accepted by `set` as the same value.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "device/wire.h"
#include "tools/coralctl/format.h"
#include "tools/coralctl/parse.h"
#include "tools/coralctl/session_text.h"

namespace coralctl {
namespace {

// Pairs the string a formatter returned with the exact text it must equal, so a whole table of
// calls can be checked in one loop with both strings shown on a mismatch.
struct FormatCase {
    std::string actual;
    const char* expected;
};

TEST(FormatTest, ShowsValuesAsTheUserReadsThem) {
    // Worked values: the second part of a version is padded to two digits, so 1, 2, 3 shows as
    // "1.02.3". 8408526 / 16777216 is about 0.501, and 20·log10 of that is -6.0 dB. 68000000 /
    // 2147483647 is about 0.0317, or about -29.99 dBFS, which fills four of eight marks. Clock
    // source bits follow the source numbers, so 0x24 (bits 2 and 5) reads "Word MTC". In
    // 0x80000002 only bit 1 has a name, so the high bit appears only in the hex.
    const FormatCase cases[] = {
        {FormatHex(0xCB8), "0xCB8"},
        {FormatHex(0xE000, 8), "0x0000E000"},
        {FormatVersion(wire::MakeVersion(1, 2, 3)), "1.02.3"},
        {FormatVersion(wire::MakeVersion(0, 75, 0)), "0.75.0"},
        {FormatVersion(wire::MakeVersion(2, 10, 255, 0x7F)), "2.10.255"},  // low byte not shown
        {FormatGain(wire::kUnityGain, false), "16777216 (0.0dB)"},
        {FormatGain(8408526, false), "8408526 (-6.0dB)"},
        {FormatGain(8408526, true), "-6.0dB"},
        {FormatGain(33554432, true), "+6.0dB"},
        {FormatGain(16777215, true), "0.0dB"},  // never "-0.0"
        {FormatGain(0, false), "0 (-infdB)"},
        {FormatGain(-5, true), "-infdB"},
        {FormatSwitch(1), "on"},
        {FormatSwitch(7), "on"},  // a get reports any non-zero value as on
        {FormatSwitch(0), "off"},
        {FormatPan(wire::kPanCentre), "127 (centre)"},
        {FormatPan(wire::kPanLeft), "0 (left)"},
        {FormatPan(wire::kPanRight), "255 (right)"},
        {FormatPan(64), "64"},
        {FormatNominal(wire::kNominalPlus4), "+4 (0)"},
        {FormatNominal(wire::kNominalMinus10), "-10 (2)"},
        {FormatNominal(wire::kOutputNominalMinus10Readback), "-10 (-2)"},
        {FormatNominal(7), "7"},
        {FormatClock(2, 48000), "Word 48000"},
        {FormatClock(0, 192000), "Internal 192000"},
        {FormatClock(9, 44100), "9 44100"},
        {FormatFlags(0), "0x00000000"},
        {FormatFlags(3), "0x00000003 applied professional"},
        {FormatFlags(0x80000002), "0x80000002 professional"},
        {FormatClockSources(0x1F), "Internal 1394 Word SPDIF ADAT"},
        {FormatClockSources(0x24), "Word MTC"},
        {FormatClockSources(0), "none"},
        {FormatDbfs(0), "-inf"},
        {FormatDbfs(-100), "-inf"},
        {FormatDbfs(1 << 30), "-6.0"},
        {FormatDbfs(2147483647), "0.0"},
        {FormatDbfs(2147483), "-60.0"},
        {MeterBar(0, 8), "........"},
        {MeterBar(2147483647, 8), "########"},
        {MeterBar(68000000, 8), "####...."},  // just above -30 dBFS: half the scale
        {MeterBar(1000, 8), "........"},      // below the scale
        {FormatMeterStatus(0x1 | 0x4 | wire::meters::kMidiInBit),
         "status 0x00000105  clock present: Internal Word  MIDI: in"},
        {FormatMeterStatus(wire::meters::kMidiInBit | wire::meters::kMidiOutBit),
         "status 0x00000300  clock present: none  MIDI: in out"},
        {FormatMeterStatus(0), "status 0x00000000  clock present: none  MIDI: -"},
    };
    // EXPECT rather than ASSERT, so one wrong formatter does not hide the cases after it.
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// A session's names are Latin-1 in the record and UTF-8 in what is shown.
TEST(FormatTest, ANameIsShownAsUtf8InJsonQuotes) {
    const FormatCase cases[] = {
        {QuotedName("Kick"), "\"Kick\""},
        {QuotedName("Caf\xE9 \xBD"), "\"Caf\xC3\xA9 \xC2\xBD\""},
        {QuotedName("\xFF"), "\"\xC3\xBF\""},
        {QuotedName("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\""},
        {QuotedName("tab\there"), "\"tab\\u0009here\""},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(FormatTest, FlashDumpPutsEightWordsOnALineWithTheirAddress) {
    // Ten words give one full line of eight and a last line of two, so the partial line is checked
    // too.
    std::vector<uint32_t> words(10);
    // Each word carries its own index, so a skipped or repeated word would change the expected
    // text.
    for (uint32_t i = 0; i < words.size(); ++i) words[i] = 0xA0000000 + i;
    const auto lines = FormatFlashDump(0xE000, words.data(), uint32_t(words.size()));
    ASSERT_EQ(lines.size(), 2u);
    // The address is padded to eight lowercase hex digits and followed by a colon; each word is
    // eight lowercase hex digits.
    EXPECT_EQ(lines[0],
              "0x0000e000: a0000000 a0000001 a0000002 a0000003 a0000004 a0000005 a0000006 a0000007");
    // The second line's address is eight words on: 0xE000 + 8 × 4 bytes = 0xE020.
    EXPECT_EQ(lines[1], "0x0000e020: a0000008 a0000009");
}

TEST(FormatTest, MeterFrameShowsBussesThenInputs) {
    constexpr uint32_t kOutputs = 2, kInputs = 1;
    // A reply sized for two outputs and one input, zero except for the status word and the three
    // peaks written below.
    std::vector<uint8_t> reply(wire::MeterReplyBytes(kOutputs, kInputs));
    wire::PutU32(reply.data(), wire::meters::kStatusWord, 0x1);
    const int32_t peaks[] = {1 << 30, 0, 2147483647};
    // Peaks sit four bytes apart from kValues, busses first and then inputs, in the order the
    // frame prints them.
    for (size_t i = 0; i < 3; ++i) wire::PutU32(reply.data(), wire::meters::kValues + i * 4, uint32_t(peaks[i]));
    const auto lines = FormatMeterFrame(reply.data(), kOutputs, kInputs);
    // One status line, then one line per bus and one per input: 1 + 2 + 1.
    ASSERT_EQ(lines.size(), 4u);
    // rfind at position 0 only tests that the line begins with the text, so the meter bar after
    // the level is left unchecked.
    EXPECT_EQ(lines[0].rfind("status 0x00000001", 0), 0u);
    const char* starts[] = {"bus  0   -6.0 dBFS", "bus  1   -inf dBFS", "in   0    0.0 dBFS"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i + 1].rfind(starts[i], 0), 0u) << lines[i + 1];
}

// Text up to the first space; with no space, find returns npos and the whole text is kept, so
// "-6.0dB" or "on" come back unchanged.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// Whatever get prints, its first word typed back into set is the same value.
TEST(FormatTest, FirstWordOfAGetIsAcceptedBySet) {
    std::string error;
    // Every whole dB from -80 to +40 is parsed to an integer gain, and printing that gain and
    // parsing the print must land on the same integer, so one decimal of dB must be enough to tell
    // neighbouring results apart.
    for (int db = -80; db <= 40; ++db) {
        int32_t linear = 0, again = 0;
        ASSERT_TRUE(ParseGain(std::to_string(db) + "dB", false, linear, error)) << db;
        // The dB-only print such as "-6.0dB" is parsed in raw mode, where the dB suffix alone
        // selects the dB reading.
        ASSERT_TRUE(ParseGain(FormatGain(linear, true), false, again, error)) << db;
        EXPECT_EQ(again, linear) << db << " dB printed as " << FormatGain(linear, true);
        // The full print begins with the integer itself, such as "8408526", which raw mode takes
        // as the value.
        ASSERT_TRUE(ParseGain(FirstWord(FormatGain(linear, false)), false, again, error));
        EXPECT_EQ(again, linear);
    }
    // For each value here, the first word of a pan is the number, even at 0, 127 and 255, whose
    // name follows in brackets.
    for (int32_t pan : {0, 1, 64, 127, 200, 255}) {
        int32_t again = -1;
        ASSERT_TRUE(ParsePan(FirstWord(FormatPan(pan)), again, error));
        EXPECT_EQ(again, pan);
    }
    for (int32_t level : {wire::kNominalPlus4, wire::kNominalMinus10, 5}) {
        int32_t again = -1;
        ASSERT_TRUE(ParseNominal(FirstWord(FormatNominal(level)), again, error));
        EXPECT_EQ(again, level);
    }
    // A clock's first word is the source name for the named sources ("Word 48000"), so each source
    // must read back to its number.
    for (int32_t source = 0; source < wire::kClockSourceCount; ++source) {
        int32_t again = -1;
        ASSERT_TRUE(ParseClockSource(FirstWord(FormatClock(source, 48000)), again, error));
        EXPECT_EQ(again, source);
    }
}

}  // namespace
}  // namespace coralctl
