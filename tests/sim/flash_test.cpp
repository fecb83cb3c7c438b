// The NOR flash as requests see it: sector erase, bit-clearing writes,
// address checks, the factory image, persistence in its file, firmware
// versions read at power-on, and the busy time after erase and write.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "sim/interface.h"
#include "sim_support.h"

namespace {

using coralsim::Interface;
using coralsim::Model;
using simtest::Send;
namespace op = wire::op;

// Returns only the result word; the status word is not checked here.
uint32_t Erase(Interface& iface, uint32_t address) {
    return Send(iface, op::kEraseFlash, {address}).Result();
}

// Builds the command block by hand: the size, category and code words, then the address, the word
// count and the data words from Param1 onward. It sends the block through Raw and asks for the
// op's reply size. The count always equals the number of data words passed.
uint32_t Write(Interface& iface, uint32_t address, std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> params{address, uint32_t(words.size())};
    params.insert(params.end(), words);
    // Zero-filled, so every word after the data is zero.
    std::vector<uint8_t> block(wire::kBlockBytes, 0);
    wire::PutWord(block.data(), wire::kWordSize, op::kWriteFlash.sizeWord);
    wire::PutWord(block.data(), wire::kWordCategory, op::kWriteFlash.category);
    wire::PutWord(block.data(), wire::kWordCode, op::kWriteFlash.code);
    for (size_t i = 0; i < params.size(); ++i) wire::PutWord(block.data(), wire::kWordParam1 + i, params[i]);
    return simtest::Raw(iface, wire::kCommandCode, block, op::kWriteFlash.out).Result();
}

// The field is added to kCapsReplyOffset and the sum is the position passed to GetU32 in the
// hardware-caps reply.
uint32_t CapsWord(Interface& iface, size_t field) {
    return wire::GetU32(Send(iface, op::kGetHardwareCaps).out.data(), wire::kCapsReplyOffset + field);
}

// A fresh interface with no file gets the factory image. Both version words hold 1.2.0, the
// session sector is erased, and sample addresses around the two firmware regions are erased too.
TEST(SimFlashTest, FactoryImageHoldsBothFirmwareRegionsAndNothingElse) {
    Interface iface(Model::CB8, "factory");
    const uint32_t version = wire::MakeVersion(1, 2, 0);
    EXPECT_EQ(iface.FlashWord(wire::kFirmwareVersionAddress), version);
    EXPECT_EQ(iface.FlashWord(wire::kFirmwareVersion2Address), version);
    // Checks every word of the small session sector, not just a sample.
    for (uint32_t a = wire::kSessionSector; a < wire::kSessionSector + wire::kSmallSectorBytes; a += 4)
        ASSERT_EQ(iface.FlashWord(a), wire::kErasedWord) << std::hex << a;
    // The first word of flash, the word just before region 1, the word just after region 2's end,
    // and the last word of flash.
    const uint32_t outside[] = {0, wire::kFirmwareRegionAddress - 4,
                                wire::kFirmwareRegion2Address + wire::kFirmwareRegion2Words * 4,
                                wire::kFlashBytes - 4};
    for (uint32_t a : outside) EXPECT_EQ(iface.FlashWord(a), wire::kErasedWord) << std::hex << a;
    // The regions hold firmware words, not erased cells.
    int programmed = 0;
    // Samples the first 1024 bytes of region 1, which is 256 words. More than 250 of them must
    // differ from the erased value.
    for (uint32_t a = wire::kFirmwareRegionAddress; a < wire::kFirmwareRegionAddress + 1024; a += 4)
        programmed += iface.FlashWord(a) != wire::kErasedWord;
    EXPECT_GT(programmed, 250);
    // Different first words show the two regions are not copies of one image.
    EXPECT_NE(iface.FlashWord(wire::kFirmwareRegionAddress),
              iface.FlashWord(wire::kFirmwareRegion2Address));
}

// Small 0x2000-byte sectors sit at the low addresses in the table, and 0x10000-byte sectors from
// 0x10000 upward. Each case checks that erase clears the whole sector and neither neighbour.
TEST(SimFlashTest, EraseClearsExactlyOneSectorOfTheSizeAtItsAddress) {
    const struct {
        uint32_t sector;
        uint32_t bytes;
    } cases[] = {
        {0x0000, 0x2000}, {0xE000, 0x2000}, {0x10000, 0x10000}, {0x30000, 0x10000},
        {0x1F0000, 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.sector);
        Interface iface(Model::CB8, "erase");
        // This is the word just before the sector. For sector 0 there is none, so 0 stands in and
        // is not checked after the erase.
        const uint32_t before = c.sector == 0 ? 0 : c.sector - 4;
        const uint32_t after = c.sector + c.bytes;
        // A zero is written at both neighbours and at three points inside the sector, so the erase
        // shows exactly which cells it reset. Probes at or past kFlashBytes are skipped, as after
        // is when a sector ends the flash.
        for (uint32_t a : {before, c.sector, c.sector + c.bytes / 2, after - 4, after}) {
            if (a < wire::kFlashBytes) {
                // Writing zero only clears bits, so it succeeds whatever the cells held.
                ASSERT_EQ(Write(iface, a, {0}), wire::kResultOk);
            }
        }
        ASSERT_EQ(Erase(iface, c.sector), wire::kResultOk);
        for (uint32_t a : {c.sector, c.sector + c.bytes / 2, after - 4})
            EXPECT_EQ(iface.FlashWord(a), wire::kErasedWord) << std::hex << a;
        // The neighbours still read zero, so the erase did not spill past either edge.
        if (c.sector != 0) {
            EXPECT_EQ(iface.FlashWord(before), 0u);
        }
        if (after < wire::kFlashBytes) {
            EXPECT_EQ(iface.FlashWord(after), 0u);
        }
    }
}

// These cover a point inside a small sector, a 0x1000 step that is no sector start, points inside
// a large sector, the end of the flash, and a high address. Each is answered with status OK and a
// result that is neither OK nor busy.
TEST(SimFlashTest, EraseRefusesAnAddressThatIsNotASectorStart) {
    Interface iface(Model::CB8, "erase");
    for (uint32_t address : {0xE004u, 0x1000u, 0x12000u, 0x10004u, 0x200000u, 0xFFFF0000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << address);
        const simtest::Reply reply = Send(iface, op::kEraseFlash, {address});
        EXPECT_EQ(reply.Status(), wire::kStatusOk);
        EXPECT_NE(reply.Result(), wire::kResultOk);
        EXPECT_NE(reply.Result(), wire::kResultBusy);
    }
    // A fresh interface gives the factory word to compare with, showing the refused erases left
    // this word unchanged.
    EXPECT_EQ(iface.FlashWord(wire::kFirmwareRegion2Address - 4),
              Interface(Model::CB8, "fresh").FlashWord(wire::kFirmwareRegion2Address - 4));
}

// The stored word is the AND of the old and new words. 0xF0F0F0F0 then 0xFF00FF00 gives
// 0xF000F000, and 0x12345678 then 0xFFFFFFFF keeps 0x12345678. Only an erase lets the same write
// store 0xFF00FF00 whole.
TEST(SimFlashTest, WriteCanOnlyClearBits) {
    Interface iface(Model::CB12, "nor");
    const uint32_t a = wire::kSessionSector + 0x100;
    ASSERT_EQ(Write(iface, a, {0xF0F0F0F0, 0x12345678}), wire::kResultOk);
    ASSERT_EQ(Write(iface, a, {0xFF00FF00, 0xFFFFFFFF}), wire::kResultOk);
    EXPECT_EQ(iface.FlashWord(a), 0xF000F000u);
    EXPECT_EQ(iface.FlashWord(a + 4), 0x12345678u);
    ASSERT_EQ(Erase(iface, wire::kSessionSector), wire::kResultOk);
    ASSERT_EQ(Write(iface, a, {0xFF00FF00}), wire::kResultOk);
    EXPECT_EQ(iface.FlashWord(a), 0xFF00FF00u);
}

// Starting 248 bytes before the version word puts that word at index 248/4 = 62 of the 64 words
// read back.
TEST(SimFlashTest, ReadReturnsTheWordsInTheDataArea) {
    Interface iface(Model::CB8, "read");
    const simtest::Reply reply = Send(iface, op::kReadFlash, {wire::kFirmwareVersionAddress - 248, 64});
    ASSERT_TRUE(reply.Done());
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(reply.Word(wire::kWordData + i),
                  iface.FlashWord(wire::kFirmwareVersionAddress - 248 + 4 * i));
    EXPECT_EQ(reply.Word(wire::kWordData + 62), wire::MakeVersion(1, 2, 0));
}

// Each range is tried on both read and write: an unaligned address, zero words, 65 words (one more
// than a block's 64), a start at the end, a span across the end, and 0xFFFFFFFC plus 8 bytes,
// which wraps past 32 bits.
TEST(SimFlashTest, ReadAndWriteRefuseRangesTheFlashDoesNotHave) {
    Interface iface(Model::CB8, "ranges");
    const struct {
        const char* name;
        uint32_t address;
        uint32_t count;
    } cases[] = {
        {"unaligned", 0xE002, 1},
        {"no words", 0xE000, 0},
        {"more than a block", 0xE000, 65},
        {"past the end", wire::kFlashBytes, 1},
        {"across the end", wire::kFlashBytes - 4, 2},
        {"wrapping around", 0xFFFFFFFC, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const wire::Op& o : {op::kReadFlash, op::kWriteFlash}) {
            // The address and the count, then two zero data words for the write.
            const simtest::Reply reply = Send(iface, o, {c.address, c.count, 0, 0});
            EXPECT_EQ(reply.Status(), wire::kStatusOk);
            EXPECT_NE(reply.Result(), wire::kResultOk);
            EXPECT_NE(reply.Result(), wire::kResultBusy);
        }
    }
    // The write across the end did not program the last word before refusing.
    EXPECT_EQ(iface.FlashWord(wire::kFlashBytes - 4), wire::kErasedWord);
}

// Destroying the first interface leaves the file exactly kFlashBytes long. A second interface on
// that file sees both the new words and the factory firmware.
TEST(SimFlashTest, ContentsSurviveANewInterfaceOnTheSameFile) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "cb8.flash";
    {
        Interface first(Model::CB8, "first", file);
        // Erased first, so the bit-clearing writes store 0x0800 and 0xCAFE exactly.
        ASSERT_EQ(Erase(first, wire::kSessionSector), wire::kResultOk);
        ASSERT_EQ(Write(first, wire::kSessionSector + 8, {0x0800, 0xCAFE}), wire::kResultOk);
    }
    EXPECT_EQ(std::filesystem::file_size(file), wire::kFlashBytes);
    Interface second(Model::CB8, "second", file);
    EXPECT_EQ(second.FlashWord(wire::kSessionSector + 8), 0x0800u);
    EXPECT_EQ(second.FlashWord(wire::kSessionSector + 12), 0xCAFEu);
    EXPECT_EQ(second.FlashWord(wire::kFirmwareVersionAddress), wire::MakeVersion(1, 2, 0));
}

// A file whose size is not kFlashBytes makes the constructor throw runtime_error.
TEST(SimFlashTest, AFileThatIsNotAWholeFlashIsRefused) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "short.flash";
    std::ofstream(file) << "not a flash";
    EXPECT_THROW(Interface(Model::CB8, "short", file), std::runtime_error);
    // The 11 bytes are the length of "not a flash": the refused file is neither resized nor
    // replaced.
    EXPECT_EQ(std::filesystem::file_size(file), 11u);  // left for its owner to look at
}

// The updater writes a new image and its version word; the running
// firmware reports it only after the interface is switched off and on.
TEST(SimFlashTest, FirmwareVersionsAreReadFromFlashAtPowerOn) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "cb12.flash";
    Interface iface(Model::CB12, "versions", file);
    const uint32_t newer = wire::MakeVersion(1, 3, 2, 7);
    // This is the start of the sector holding the second version word. It is erased first because
    // a write can only clear bits.
    const uint32_t versionSector = wire::SectorStart(wire::kFirmwareVersion2Address);
    ASSERT_EQ(Erase(iface, versionSector), wire::kResultOk);
    ASSERT_EQ(Write(iface, wire::kFirmwareVersion2Address, {newer}), wire::kResultOk);
    // Still the power-on value: the caps reply does not follow the flash contents until a power
    // cycle.
    EXPECT_EQ(CapsWord(iface, wire::caps::kFirmwareVersion2), wire::MakeVersion(1, 2, 0));
    iface.PowerCycle();
    EXPECT_EQ(CapsWord(iface, wire::caps::kFirmwareVersion2), newer);
    // The first version word's sector was not erased, so it still reports 1.2.0.
    EXPECT_EQ(CapsWord(iface, wire::caps::kFirmwareVersion), wire::MakeVersion(1, 2, 0));
}

// The version written by one interface is what a new interface on the same file reports at
// construction, with no power cycle needed.
TEST(SimFlashTest, FirmwareVersionsComeFromTheFileAtConstruction) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "cb8.flash";
    const uint32_t newer = wire::MakeVersion(2, 0, 1);
    {
        Interface iface(Model::CB8, "updated", file);
        ASSERT_EQ(Erase(iface, wire::SectorStart(wire::kFirmwareVersionAddress)), wire::kResultOk);
        ASSERT_EQ(Write(iface, wire::kFirmwareVersionAddress, {newer}), wire::kResultOk);
    }
    Interface restarted(Model::CB8, "restarted", file);
    EXPECT_EQ(CapsWord(restarted, wire::caps::kFirmwareVersion), newer);
    EXPECT_EQ(CapsWord(restarted, wire::caps::kFirmwareVersion2), wire::MakeVersion(1, 2, 0));
}

// While the first interface holds the file, opening a second throws runtime_error. Its message
// contains "in use", and no second interface is ever created.
TEST(SimFlashTest, AFileInUseByAnotherInterfaceIsRefused) {
    simtest::TempDir dir;
    const auto file = dir.Path() / "shared.flash";
    Interface first(Model::CB8, "first", file);
    try {
        Interface second(Model::CB8, "second", file);
        ADD_FAILURE() << "a second interface opened the same flash file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
}

// The time source returns the fixture's clock, so each test moves time by hand. clock is declared
// before iface and is therefore initialised first, and the lambda reads its current value on every
// call.
class SimFlashBusyTest : public ::testing::Test {
protected:
    SimFlashBusyTest() {
        iface.SetTimeSource([this] { return clock; });
        iface.SetFlashDelay(std::chrono::milliseconds(500));
    }
    // Returns the result word of the flash-ready query: OK when idle, not-ready during the busy
    // time.
    uint32_t Ready() { return Send(iface, op::kGetFlashReady).Result(); }
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(1000)};
    Interface iface{Model::CB8, "busy"};
};

// At 499 ms the flash is still busy: ready answers not-ready, and read, erase and write answer
// busy. At 500 ms it is ready again. The refused erase and write at 499 ms did not restart the 500
// ms delay.
TEST_F(SimFlashBusyTest, EraseAndWriteKeepTheFlashBusyForTheDelay) {
    EXPECT_EQ(Ready(), wire::kResultOk);
    for (bool erase : {true, false}) {
        SCOPED_TRACE(erase ? "erase" : "write");
        // The erase round leaves the session sector erased. The write round then stores 1, since
        // it only clears bits.
        ASSERT_EQ(erase ? Erase(iface, wire::kSessionSector) : Write(iface, wire::kSessionSector, {1}),
                  wire::kResultOk);
        clock += std::chrono::milliseconds(499);
        EXPECT_EQ(Ready(), wire::kResultNotReady);
        EXPECT_EQ(Send(iface, op::kReadFlash, {wire::kSessionSector, 1}).Result(), wire::kResultBusy);
        EXPECT_EQ(Erase(iface, wire::kSessionSector), wire::kResultBusy);
        EXPECT_EQ(Write(iface, wire::kSessionSector, {0}), wire::kResultBusy);
        clock += std::chrono::milliseconds(1);
        EXPECT_EQ(Ready(), wire::kResultOk);
        // The first request after the delay runs normally.
        EXPECT_TRUE(Send(iface, op::kReadFlash, {wire::kSessionSector, 1}).Done());
    }
    // The busy answers changed nothing.
    EXPECT_EQ(iface.FlashWord(wire::kSessionSector), 1u);
}

// An erase at a non-sector address is refused and starts no busy time.
TEST_F(SimFlashBusyTest, AFailedEraseLeavesTheFlashReady) {
    EXPECT_NE(Erase(iface, wire::kSessionSector + 4), wire::kResultOk);
    EXPECT_EQ(Ready(), wire::kResultOk);
}

}  // namespace
