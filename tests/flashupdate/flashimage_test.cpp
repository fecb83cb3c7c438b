/*
 * Tests the flashimage tool: its version and number parsers, its byte-to-word packing, and the
 * image files its sample, from-binary and from-flash commands write, each read back through the
 * updater's own parse and validate steps. Tool adds the program name and runs against the
 * simulated device's tap, so from-flash reads the simulator's flash. The file tests get a fresh
 * scratch folder and device from the fixture.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "device/wire.h"
#include "flashupdate/core/imagefile.h"
#include "flashupdate/core/imagelist.h"
#include "tests/flashupdate/fixtures.h"
#include "tools/flashimage/flashimage.h"

namespace {

// Reads an image file as the updater does: parse, then validate.
bool LoadImage(const std::string& path, std::vector<uint32_t>& image, ImagePlan& plan) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The buffer is zero-filled to the largest image size before the parse fills it.
    image.assign(imagefmt::kMaxImageWords, 0);
    uint32_t count = 0;
    // A file that could not be opened leaves the stream neither good nor at its end, so the load
    // fails without parsing.
    return in.good() || in.eof() ? ParseImageText(text.data(), text.size(), image.data(), count) &&
                                       ValidateImage(image.data(), count, plan)
                                 : false;
}

int Tool(std::vector<std::string> args, driver::Link& link) {
    // The first argument is the program name, as in argv.
    args.insert(args.begin(), "flashimage");
    return flashimage::Run(args, link);
}

TEST(FlashImageTool, VersionsAndNumbers) {
    // -1 marks text that must be refused: 1.3 has too few parts, 1.3.0x has trailing text and
    // 1.256.0 has a part of 256.
    const std::pair<const char*, int64_t> versions[] = {
        {"1.3.0", wire::MakeVersion(1, 3, 0)}, {"2.10.7.9", wire::MakeVersion(2, 10, 7, 9)},
        {"1.3", -1}, {"1.3.0x", -1}, {"1.256.0", -1}, {"", -1},
    };
    for (const auto& [text, expected] : versions) {
        uint32_t v = 0;
        EXPECT_EQ(flashimage::ParseVersion(text, v), expected >= 0) << text;
        if (expected >= 0) {
            EXPECT_EQ(v, uint32_t(expected)) << text;
        }
    }
    // 0x100000000 does not fit in 32 bits and is refused, as are a bare prefix, a unit suffix and
    // a sign.
    const std::pair<const char*, int64_t> numbers[] = {
        {"0xC0000", 0xC0000}, {"65536", 65536}, {"0x", -1}, {"12k", -1}, {"-4", -1},
        {"0x100000000", -1},
    };
    for (const auto& [text, expected] : numbers) {
        uint32_t v = 0;
        EXPECT_EQ(flashimage::ParseNumber(text, v), expected >= 0) << text;
        if (expected >= 0) {
            EXPECT_EQ(v, uint32_t(expected)) << text;
        }
    }
}

TEST(FlashImageTool, BytesBecomeLittleEndianWordsPaddedErased) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    // Bytes are packed little-endian and the last word is padded with 0xFF bytes, so 5, 6 become
    // 0xFFFF0605; no bytes give no words.
    EXPECT_EQ(flashimage::WordsFromBytes(bytes), (std::vector<uint32_t>{0x04030201, 0xFFFF0605}));
    EXPECT_TRUE(flashimage::WordsFromBytes({}).empty());
}

class FlashImageFiles : public testing::Test {
protected:
    fltest::ScratchDir dir;
    fltest::SimDevice sim;
    std::vector<uint32_t> image;
    ImagePlan plan;
};

TEST_F(FlashImageFiles, SampleUpdateIsAListTheUpdaterAcceptsForBothRegions) {
    ASSERT_EQ(Tool({"sample", dir.Path().string()}, sim.tap), 0);
    ImageList list;
    // The list is loaded for this device's vendor word and model, and a null return means no
    // error.
    ASSERT_EQ(LoadImageList(dir / "VelkFlashList.txt", sim.Device().VendorWord(),
                            sim.Device().ModelCode(), list),
              nullptr);
    ASSERT_EQ(list.imageCount, 2);
    const uint32_t versionAt[] = {wire::kFirmwareVersionAddress, wire::kFirmwareVersion2Address};
    const uint32_t regionAt[] = {wire::kFirmwareRegionAddress, wire::kFirmwareRegion2Address};
    for (int i = 0; i < 2; ++i) {
        // Each entry's file must parse and validate, covering one full region of 65536 words
        // stamped 1.3.0.
        ASSERT_TRUE(LoadImage(dir / list.entries[i].fileName, image, plan)) << i;
        EXPECT_EQ(plan.address, regionAt[i]);
        EXPECT_EQ(plan.length, 65536u);
        EXPECT_EQ(plan.expectedVersion, wire::MakeVersion(1, 3, 0));
        EXPECT_EQ(plan.versionAddress, versionAt[i]);
    }
}

TEST_F(FlashImageFiles, BinaryWithVersionIsStampedIntoItsRegion) {
    // Five bytes make two words, the second padded to 0xFFFFFF05.
    std::ofstream(dir / "fw.bin", std::ios::binary) << std::string("\x01\x02\x03\x04\x05", 5);
    ASSERT_EQ(Tool({"from-binary", dir / "fw.bin", dir / "fw.dat", "--address", "0x20000",
                    "--region-words", "16", "--version", "2.0.1", "--tail", "0xABCD"},
                   sim.tap),
              0);
    ASSERT_TRUE(LoadImage(dir / "fw.dat", image, plan));
    EXPECT_EQ(plan.length, 16u);
    EXPECT_EQ(plan.expectedVersion, wire::MakeVersion(2, 0, 1));
    // The data follows the header words.
    const uint32_t* data = image.data() + imagefmt::kHeaderWords;
    EXPECT_EQ(data[0], 0x04030201u);
    EXPECT_EQ(data[1], 0xFFFFFF05u);
    // The tail value lands in the region's last word, index 15 of 16.
    EXPECT_EQ(data[15], 0xABCDu);
}

TEST_F(FlashImageFiles, BadRequestsWriteNothing) {
    std::ofstream(dir / "fw.bin", std::ios::binary) << std::string(40, 'x');
    // Each request must be refused before anything is written; the same out.dat is checked after
    // every one.
    const std::vector<std::vector<std::string>> bad = {
        {"from-binary", dir / "fw.bin", dir / "out.dat"},                       // no address
        {"from-binary", dir / "fw.bin", dir / "out.dat", "--address", "0x1FFFFC"},  // past flash
        {"from-binary", dir / "fw.bin", dir / "out.dat", "--address", "2"},     // not a word
        {"from-binary", dir / "fw.bin", dir / "out.dat", "--address", "0", "--version", "1.0.0",
         "--region-words", "11"},  // no room for the stamp
        {"from-binary", dir / "absent.bin", dir / "out.dat", "--address", "0"},
        {"from-flash", dir / "out.dat", "--address", "0", "--words", "65537"},
        {"unknown"},
    };
    for (const auto& args : bad) {
        EXPECT_NE(Tool(args, sim.tap), 0) << args[0] << " " << args.size();
        EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
    }
}

TEST_F(FlashImageFiles, FlashRegionIsCopiedWordForWord) {
    // Copies 65536 words starting at 0xC0000 of the simulator's flash.
    ASSERT_EQ(Tool({"from-flash", dir / "fw1.dat", "--address", "0xC0000", "--words", "65536"},
                   sim.tap),
              0);
    ASSERT_TRUE(LoadImage(dir / "fw1.dat", image, plan));
    EXPECT_EQ(plan.expectedVersion, wire::kErasedWord) << "a copy stamps nothing";
    // The header's version word reads 1.2.0, while the plan's expected version is the erased word.
    EXPECT_EQ(image[imagefmt::kVersion], wire::MakeVersion(1, 2, 0));
    EXPECT_EQ(plan.versionAddress, wire::kFirmwareVersionAddress);
    // The first word, one from the middle and the last are compared with flash at four bytes per
    // word.
    for (uint32_t i : {0u, 4097u, 65535u}) {
        EXPECT_EQ(image[imagefmt::kHeaderWords + i], sim.sim.FlashWord(0xC0000 + 4 * i)) << i;
    }
}

}  // namespace
