/*
 * Feeds LoadImageList small list files and checks the error it returns together with the vendor,
 * product, count and entries it parsed up to that point. A list holds ';' comment lines before the
 * vendor line, then hex vendor and product lines matched against the box (ffffffff matches any), a
 * hex image count of at most 8, and a friendly-name line and a file-name line per image.
 */
#include <gtest/gtest.h>

#include "device/wire.h"
#include "flashupdate/core/imagelist.h"
#include "flashupdate/core/messages.h"
#include "tests/flashupdate/fixtures.h"

namespace {

constexpr uint32_t kVendorWord = wire::kVendorId << 8 | 0x42;  // low byte is not the vendor
constexpr uint32_t kModel = wire::kModelCodeCB8;

// Expected outcome for one list: error is the message pointer LoadImageList returns, and vendor,
// product, count and entries hold what it filled in, even when it failed.
struct ListCase {
    const char* name;
    std::string content;
    const char* error;  // null: accepted
    int32_t count;
    std::vector<std::pair<std::string, std::string>> entries;
    uint32_t vendor = 0, product = 0;
};
// Test names and failure messages show the case by its name.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

std::string Long(size_t n) { return std::string(n, 'n'); }
std::string Repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// Numbers are hex with optional 0x and leading blanks, trailing text is ignored and no digits read
// as 0: "10" counts 16, ffffffff counts -1, "none" counts 0. A later ';' line is read as product
// 0. Lines end at LF with CR dropped; a last line without LF loses its final character, and an
// over-long read that leaves the LF behind turns it into an empty next line.
const ListCase kListCases[] = {
    {"EmptyFile", "", msg::kListRead, 0, {}},
    {"OnlyComments", "; one\n;two\n;", msg::kListRead, 0, {}},
    {"CommentAfterVendorIsProductLine", ";c\na1cb0\n;not a comment\n1\n", msg::kWrongHardware, 0,
     {}, 0xA1CB0, 0},
    {"Wildcards", "ffffffff\nffffffff\n1\nFirmware\nfw\n", nullptr, 1, {{"Firmware", "fw"}},
     0xFFFFFFFF, 0xFFFFFFFF},
    {"ExactIdsWithPrefixAndBlanks", "  0xa1cb0\n0XCB8 trailing\n2\na\nb\nc\nd\n", nullptr, 2,
     {{"a", "b"}, {"c", "d"}}, 0xA1CB0, 0xCB8},
    {"WrongVendor", "a1cb1\ncb8\n0\n", msg::kWrongHardware, 0, {}, 0xA1CB1},
    {"WrongProduct", "a1cb0\ncb12\n0\n", msg::kWrongHardware, 0, {}, 0xA1CB0, 0xCB12},
    {"CountEight", "ffffffff\nffffffff\n8\n" + Repeat("a\nb\n", 8), nullptr, 8,
     std::vector<std::pair<std::string, std::string>>(8, {"a", "b"}), 0xFFFFFFFF, 0xFFFFFFFF},
    {"CountNine", "ffffffff\nffffffff\n9\n", msg::kImageCount, 9, {}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"CountTenIsSixteen", "ffffffff\nffffffff\n10\n", msg::kImageCount, 16, {}, 0xFFFFFFFF,
     0xFFFFFFFF},
    {"CountNegative", "ffffffff\nffffffff\nffffffff\n", msg::kImageCount, -1, {}, 0xFFFFFFFF,
     0xFFFFFFFF},
    {"CountZero", "ffffffff\nffffffff\n0\n", nullptr, 0, {}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"CountWithoutDigits", "ffffffff\nffffffff\nnone\nignored\n", nullptr, 0, {}, 0xFFFFFFFF,
     0xFFFFFFFF},
    {"NoProductLine", "ffffffff\n", msg::kListProduct, 0, {}, 0xFFFFFFFF},
    {"NoCountLine", "ffffffff\nffffffff\n", msg::kListCount, 0, {}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"NoFriendlyName", "ffffffff\nffffffff\n2\na\nb\n", msg::kListFriendly, 2, {{"a", "b"}},
     0xFFFFFFFF, 0xFFFFFFFF},
    {"NoFileName", "ffffffff\nffffffff\n1\na\n", msg::kListFileName, 1, {}, 0xFFFFFFFF,
     0xFFFFFFFF},
    {"LastLineWithoutLineFeedLosesItsLastCharacter", "ffffffff\nffffffff\n1\nFirmware\nimage2",
     nullptr, 1, {{"Firmware", "image"}}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"NameKeepsBlanks", "ffffffff\nffffffff\n1\n  My image \nfw\n", nullptr, 1,
     {{"  My image ", "fw"}}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"CrLfLines", ";c\r\nffffffff\r\nffffffff\r\n1\r\nFirmware\r\nfw\r\n", nullptr, 1,
     {{"Firmware", "fw"}}, 0xFFFFFFFF, 0xFFFFFFFF},
    // 300 characters: the first read takes 254 (and loses one as a name),
    // the other 46 and the line feed are the next line.
    {"LineOverLimitIsSplit", "ffffffff\nffffffff\n1\n" + Long(300) + "\n", nullptr, 1,
     {{Long(253), Long(46)}}, 0xFFFFFFFF, 0xFFFFFFFF},
    {"LineOfExactlyLimitLeavesItsLineFeedAlone", "ffffffff\nffffffff\n1\n" + Long(254) + "\n",
     nullptr, 1, {{Long(253), ""}}, 0xFFFFFFFF, 0xFFFFFFFF},
};

class ImageListTest : public testing::TestWithParam<ListCase> {};

TEST_P(ImageListTest, ReadsAndChecks) {
    const ListCase& c = GetParam();
    fltest::ScratchDir dir;
    dir.Write("list.txt", c.content);
    ImageList list;
    const char* error = LoadImageList(dir / "list.txt", kVendorWord, kModel, list);
    // EXPECT_STREQ accepts null on either side, so accepted rows compare null with null.
    EXPECT_STREQ(error, c.error);
    // Fields are checked for failed rows too, which pins down how far parsing got.
    EXPECT_EQ(list.vendorId, c.vendor);
    EXPECT_EQ(list.productId, c.product);
    EXPECT_EQ(list.imageCount, c.count);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(list.entries[i].friendlyName, c.entries[i].first) << "entry " << i;
        EXPECT_EQ(list.entries[i].fileName, c.entries[i].second) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ImageListTest, testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageList, MissingFileCannotBeOpened) {
    fltest::ScratchDir dir;
    ImageList list;
    // A file that cannot be opened gives kListOpen; an empty or comment-only file opens and gives
    // kListRead instead.
    EXPECT_STREQ(LoadImageList(dir / "absent.txt", kVendorWord, kModel, list), msg::kListOpen);
}

TEST(ImageList, BackslashPathsOpenFromTheCurrentFolder) {
    fltest::ScratchDir dir(true);
    std::filesystem::create_directory("updates");
    dir.Write("updates/list.txt", "ffffffff\nffffffff\n0\n");
    ImageList list;
    // The backslash path reaches updates/list.txt inside the current folder.
    EXPECT_EQ(LoadImageList("updates\\list.txt", kVendorWord, kModel, list), nullptr);
}

}  // namespace
