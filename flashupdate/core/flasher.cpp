/*
 * Brings one flash region up to an image. ProgramImage reads the region and compares it; unless it
 * already matches and no force is asked for, it then erases and writes it. Erasing goes sector by
 * sector, with each erase followed by a ready wait and a blank check. Writing goes in blocks of at
 * most kFlashMaxWords, with each block followed by a ready wait and a read-back compare. Every
 * failure puts its message on the sink's status line before false comes back, and the Read, Erase,
 * Write and Verify bars all count in words.
 */
#include "flashupdate/core/flasher.h"

#include <algorithm>
#include <array>
#include <vector>

#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/messages.h"

namespace flintmend {

namespace {

using FlashBlock = CVelk1394::FlashBlock;

bool Fail(UpdateSink& sink, const char* text) {
    sink.ShowStatus(text);
    return false;
}

// Reads one erased sector back; every word must be the erased value. A
// word that is not still lets the rest of the sector be read and tested.
bool BlankCheckSector(CVelk1394& device, uint32_t start, uint32_t words,
                      std::vector<uint32_t>& verify, UpdateSink& sink) {
    sink.SetMax(Bar::Verify, float(words));
    verify.resize(words);
    const bool read = device.ReadFlashRange(start, words, verify.data(), [&](const FlashBlock& b) {
        if (b.ok) sink.ShowProgress(Bar::Verify, int(b.first));
        return b.ok;
    });
    if (!read) return Fail(sink, msg::kLoopReadFailed);
    const bool blank = std::all_of(verify.begin(), verify.end(),
                                   [](uint32_t w) { return w == wire::kErasedWord; });
    return blank || Fail(sink, msg::kEraseVerify);
}

}  // namespace

bool ReadAndCompare(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                    bool& same, UpdateSink& sink) {
    sink.SetMax(Bar::Read, float(length));
    std::vector<uint32_t> flash(length);
    const bool read = device.ReadFlashRange(address, length, flash.data(), [&](const FlashBlock& b) {
        if (b.ok) sink.ShowProgress(Bar::Read, int(b.first + b.count));
        return b.ok;
    });
    if (!read) return Fail(sink, msg::kReadFailed);
    // `same` is set only after a full read; when the read fails it keeps the caller's value.
    same = std::equal(flash.begin(), flash.end(), data);
    return true;
}

bool EraseRegion(CVelk1394& device, uint32_t address, uint32_t length, UpdateSink& sink) {
    sink.ShowStatus(msg::kErasingFlash);
    sink.SetMax(Bar::Erase, float(length));
    std::vector<uint32_t> verify;
    uint32_t erased = 0;
    // 64-bit end: a region may end exactly at the top of flash.
    const uint64_t end = uint64_t(address) + uint64_t(length) * 4;
    for (uint64_t at = address; at < end;) {
        // A region that starts inside a sector erases the whole sector, including words before
        // `address`. For example, at 0xE000 the sector is a small one of 0x2000 bytes (2048
        // words), and the next sector starts at 0x10000 and is a large one of 16384 words.
        const uint32_t start = wire::SectorStart(uint32_t(at));
        const uint32_t words = wire::SectorBytes(uint32_t(at)) / 4;
        if (!device.EraseFlash(start)) return Fail(sink, msg::kEraseFailed);
        if (!device.WaitFlashReady()) return Fail(sink, msg::kNotReady);
        erased += words;
        sink.ShowProgress(Bar::Erase, int(erased));
        if (!BlankCheckSector(device, start, words, verify, sink)) return false;
        // Stepping on from the sector's start, not from `at`, lands exactly on the next sector
        // boundary.
        at = uint64_t(start) + uint64_t(words) * 4;
    }
    // Resets the Verify bar used by the blank checks, before WriteRegion sets it up again.
    sink.ShowProgress(Bar::Verify, 0);
    return true;
}

bool WriteRegion(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                 UpdateSink& sink) {
    sink.ShowStatus(msg::kWritingFlash);
    sink.SetMax(Bar::Write, float(length));
    sink.SetMax(Bar::Verify, float(length));
    // After each written block: wait for the flash, then read the block
    // back and compare it before the next one goes out.
    std::array<uint32_t, wire::kFlashMaxWords> verify{};
    // Stays kWriteFailed when the step sees the write itself fail; each later check overwrites it
    // with its own message before stopping the range.
    const char* failure = msg::kWriteFailed;
    const auto check = [&](const FlashBlock& b) {
        if (!b.ok) return false;
        // Returning false from the step stops WriteFlashRange at this block, so nothing past a bad
        // block is written.
        if (!device.WaitFlashReady()) return (failure = msg::kNotReady, false);
        const uint32_t written = b.first + b.count;
        sink.ShowProgress(Bar::Write, int(written));
        uint32_t result = 0;
        if (!device.ReadFlash(b.address, b.count, verify.data(), result))
            return (failure = msg::kLoopReadFailed, false);
        if (!std::equal(verify.begin(), verify.begin() + b.count, data + b.first))
            return (failure = msg::kWriteVerify, false);
        sink.ShowProgress(Bar::Verify, int(written));
        return true;
    };
    return device.WriteFlashRange(address, length, data, check) || Fail(sink, failure);
}

ProgramResult ProgramImage(CVelk1394& device, uint32_t address, uint32_t length,
                           const uint32_t* data, bool force, UpdateSink& sink) {
    sink.ShowStatus(msg::kReadingFlash);
    bool same = false;
    if (!ReadAndCompare(device, address, length, data, same, sink)) return ProgramResult::Failed;
    if (same && !force) return ProgramResult::AlreadyCurrent;
    sink.ShowStatus(msg::kErasingFlashMemory);
    if (!EraseRegion(device, address, length, sink)) return ProgramResult::Failed;
    sink.ShowStatus(msg::kWritingFlashMemory);
    if (!WriteRegion(device, address, length, data, sink)) return ProgramResult::Failed;
    return ProgramResult::Written;
}

}  // namespace flintmend
