/*
 * Exercises the image-file helpers one at a time: ImageFileName turning a list entry into a file
 * name, ParseImageText turning hex text into words, ValidateImage turning those words into a write
 * plan, and WriteImageFile producing text the other two accept. The round-trip test ties the
 * writer to the parser and validator, so a format change in one of them shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/wire.h"
#include "flashupdate/core/imagefile.h"
#include "tests/flashupdate/fixtures.h"

namespace {

using imagefmt::kHeaderWords;
using imagefmt::kMaxImageWords;

// Case-sensitive and exact: ".DAT", a trailing blank or a bare "dat" all get ".dat" added, while
// ".dat" alone is kept.
TEST(ImageFileName, AppendsDatUnlessItEndsInExactlyDat) {
    const std::pair<const char*, const char*> cases[] = {
        {"fw", "fw.dat"},   {"fw.dat", "fw.dat"}, {"fw.DAT", "fw.DAT.dat"},
        {"dat", "dat.dat"}, {".dat", ".dat"},     {"fw.dat ", "fw.dat .dat"},
        {"", ".dat"},
    };
    for (const auto& [listed, opened] : cases) EXPECT_EQ(ImageFileName(listed), opened) << listed;
}

// 64 header words with the fields the updater reads.
std::vector<uint32_t> Header(uint32_t kind, uint32_t address, uint32_t length,
                             uint32_t version = 0, uint32_t stamp = 0, uint32_t region = 0,
                             uint32_t tail = 0) {
    // Every word not set below stays 0.
    std::vector<uint32_t> h(kHeaderWords, 0);
    h[imagefmt::kKind] = kind;
    h[imagefmt::kAddress] = address;
    h[imagefmt::kLength] = length;
    h[imagefmt::kTailWord] = tail;
    h[imagefmt::kVersion] = version;
    h[imagefmt::kStampFlag] = stamp;
    h[imagefmt::kRegionLength] = region;
    return h;
}

struct ParseCase {
    const char* name;
    std::string text;
    bool ok;
    uint32_t words;  // word count when ok
};
// Test names and failure messages show the case by its name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// A valid signature followed by n words of 0xA5.
std::string Words(size_t n) {
    std::string s = "1651 1 0 0 0\n";
    for (size_t i = 0; i < n; ++i) s += "a5 ";
    return s;
}

// Tokens split on blanks, CR, LF and the bytes 0x02 and 0x03, and words are hex. The first five
// must be the signature 1651 1 0 0 0 read as numbers, so 01651 and 1651x pass; a word may carry
// trailing text but must start with a hex digit, a zero byte ends the text, and one word past
// kMaxImageWords fails.
const ParseCase kParseCases[] = {
    {"Plain", "1651 1 0 0 0\r\n1 c0000 2\r\n", true, 3},
    {"AllSeparators", std::string("1651\x02" "1\x03" "0\r0\n0  \x02\x03 7 8"), true, 2},
    {"LeadingZeroSignature", "01651 1 0 0 0 5", true, 1},
    {"TrailingCharacterSignature", "1651x 1 0 0 0 5", true, 1},
    {"WrongSignature", "1652 1 0 0 0 5", false, 0},
    {"SignatureCutShort", "1651 1 0 0", false, 0},
    {"NoWords", "1651 1 0 0 0", true, 0},
    {"TabsJoinWords", "1651 1 0 0 0\n1\tc0000\t2 3\t4", true, 2},
    {"WordWithTrailingText", "1651 1 0 0 0 12zz", true, 1},
    {"WordWithoutNumber", "1651 1 0 0 0 zz", false, 0},
    {"MaximumWords", Words(kMaxImageWords), true, kMaxImageWords},
    {"OneWordTooMany", Words(kMaxImageWords + 1), false, 0},
    {"ZeroByteEndsTheText", std::string("1651 1 0 0 0 1 2\0 3 4", 22), true, 2},
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Tokens) {
    const ParseCase& c = GetParam();
    std::vector<char> text(c.text.begin(), c.text.end());
    // The parser gets a terminated buffer, but the size passed leaves the terminator out.
    text.push_back('\0');
    std::vector<uint32_t> image(kMaxImageWords, 0);
    // Sentinels: image starts at 0 and count at 12345, so a parser that failed to fill either
    // shows here.
    uint32_t count = 12345;
    EXPECT_EQ(ParseImageText(text.data(), c.text.size(), image.data(), count), c.ok);
    if (c.ok) {
        EXPECT_EQ(count, c.words);
        // What the file does not supply reads as erased flash.
        EXPECT_EQ(image[kMaxImageWords - 1], c.words == kMaxImageWords ? 0xA5u : wire::kErasedWord);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ParseTest, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseImage, WordsGoToTheirIndexAndTabGroupsKeepTheirFirstNumber) {
    // The group "1\tc0000\t2" becomes the single word 1, so the next token lands at index 1;
    // "0x10" shows a 0x prefix is accepted.
    std::string t = "1651 1 0 0 0\n1\tc0000\t2 ABCDEF01 0x10";
    std::vector<uint32_t> image(kMaxImageWords, 0);
    uint32_t count = 0;
    ASSERT_TRUE(ParseImageText(t.data(), t.size(), image.data(), count));
    EXPECT_EQ(image[0], 1u);
    EXPECT_EQ(image[1], 0xABCDEF01u);
    EXPECT_EQ(image[2], 0x10u);
}

// ---------------------------------------------------------------- validation

struct ValidateCase {
    const char* name;
    std::vector<uint32_t> header;
    uint32_t dataWords;  // words the file supplied after the header
    bool ok;
    // length is the plan's word count and grows past the file's when a stamp extends it; expected
    // is the version to compare, erased when no stamp applies.
    uint32_t length = 0, expected = 0, versionAddress = 0;
};
// Test names and failure messages show the case by its name.
void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kV = wire::MakeVersion(1, 3, 0, 7);
constexpr uint32_t kErased = wire::kErasedWord;

// Accepted rows put the version word at address + region * 4 - 8, e.g. 0x20000 + 100 * 4 - 8 =
// 0x20000 + 392 and 0xC0000 + 65536 * 4 - 8 = 0xFFFF8; with region 6 it is 0x20010 though 8 words
// are written. The stamp applies only with the flag set and a region longer than the data, and
// then length becomes the region. Flash ends at 0x200000: 0x1FFF00 + 64 * 4 reaches it exactly and
// passes, 0x1FFF04 + 64 * 4 overshoots by 4.
const ValidateCase kValidateCases[] = {
    {"ExactLength", Header(0, 0x20000, 100, kV, 0, 100), 100, true, 100, kErased, 0x20000 + 392},
    {"LengthZero", Header(0, 0x20000, 0), 0, false},
    {"WordCountShort", Header(0, 0x20000, 100), 99, false},
    {"WordCountLong", Header(0, 0x20000, 100), 101, false},
    {"KindTwo", Header(2, 0x20000, 4, 0, 0, 4), 4, true, 4, kErased, 0x20008},
    {"KindThree", Header(3, 0x20000, 4), 4, false},
    {"AddressPastFlash", Header(0, 0x200000, 1), 1, false},
    {"EndsAtTopOfFlash", Header(0, 0x1FFF00, 64, 0, 0, 64), 64, true, 64, kErased, 0x1FFFF8},
    {"EndsPastFlash", Header(0, 0x1FFF04, 64), 64, false},
    {"AddressNotAWord", Header(0, 0x20002, 4), 4, false},
    {"Stamped", Header(1, 0xC0000, 100, kV, 1, 65536, 0xC0DA), 100, true, 65536, kV, 0xFFFF8},
    {"StampFlagButFullLength", Header(1, 0x20000, 8, kV, 1, 8), 8, true, 8, kErased, 0x20018},
    {"StampFlagButLonger", Header(1, 0x20000, 8, kV, 1, 6), 8, true, 8, kErased, 0x20010},
    {"StampBeyondImageBuffer", Header(1, 0x20000, 8, kV, 1, 65537), 8, false},
    {"StampPastFlash", Header(1, 0x1F0000, 8, kV, 1, 0x4001), 8, false},
};

class ValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, HeaderAndStamp) {
    const ValidateCase& c = GetParam();
    // Everything past the file starts erased, as ParseImageText leaves it.
    std::vector<uint32_t> image(kMaxImageWords, kErased);
    std::copy(c.header.begin(), c.header.end(), image.begin());
    std::fill_n(image.begin() + kHeaderWords, c.dataWords, 0x5A5A5A5A);
    ImagePlan plan;
    ASSERT_EQ(ValidateImage(image.data(), kHeaderWords + c.dataWords, plan), c.ok);
    if (!c.ok) return;
    EXPECT_EQ(plan.address, c.header[imagefmt::kAddress]);
    EXPECT_EQ(plan.length, c.length);
    EXPECT_EQ(plan.expectedVersion, c.expected);
    EXPECT_EQ(plan.versionAddress, c.versionAddress);
    const uint32_t* data = image.data() + kHeaderWords;
    // Validation must leave the file's words alone; a stamp only goes past them.
    EXPECT_EQ(data[c.dataWords - 1], 0x5A5A5A5Au) << "the file's own words stay";
    // For stamped rows the version and tail take the region's last two words.
    if (c.expected != kErased) {
        EXPECT_EQ(data[c.length - 2], kV);
        EXPECT_EQ(data[c.length - 1], c.header[imagefmt::kTailWord]);
        EXPECT_EQ(data[c.dataWords], kErased) << "the gap before the stamp stays erased";
        EXPECT_EQ(data[c.length - 3], kErased);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ValidateTest, testing::ValuesIn(kValidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageWriter, WritesWhatTheParserAndValidatorAccept) {
    fltest::ScratchDir dir;
    // Kind 2 at 0x100000 with a 65536-word region: 0x100000 + 65536 * 4 - 8 is the version address
    // the test expects as wire::kFirmwareVersion2Address.
    ImageHeader h{2, 0x100000, 0xC0DA5A01, kV, 1, 65536};
    auto data = fltest::Pattern(1000, 3);
    fltest::WriteImage(dir / "fw.dat", h, data);

    std::FILE* f = std::fopen((dir / "fw.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // 8 MiB of zeros read one byte short, so the text always ends in a zero byte.
    std::vector<char> text(8 << 20);
    size_t n = std::fread(text.data(), 1, text.size() - 1, f);
    std::fclose(f);
    std::vector<uint32_t> image(kMaxImageWords);
    uint32_t count = 0;
    ASSERT_TRUE(ParseImageText(text.data(), n, image.data(), count));
    ImagePlan plan;
    ASSERT_TRUE(ValidateImage(image.data(), count, plan));
    EXPECT_EQ(plan.length, 65536u);
    EXPECT_EQ(plan.expectedVersion, kV);
    EXPECT_EQ(plan.versionAddress, wire::kFirmwareVersion2Address);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + kHeaderWords));
}

TEST(ImageWriter, RefusesEmptyAndOversizedData) {
    fltest::ScratchDir dir;
    std::string error;
    // Empty data, 65537 data words and a path in a folder that does not exist are each refused;
    // only the last error text is checked.
    EXPECT_FALSE(WriteImageFile(dir / "a.dat", {}, {}, error));
    EXPECT_FALSE(WriteImageFile(dir / "b.dat", {}, std::vector<uint32_t>(65537), error));
    EXPECT_FALSE(WriteImageFile(dir / "no/such/dir.dat", {}, {1}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
