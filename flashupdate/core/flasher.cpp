#include "flashupdate/core/flasher.h"

#include <algorithm>
#include <array>
#include <vector>

#include "device/velk1394.h"
#include "device/wire.h"
#include "flashupdate/core/messages.h"

namespace flintmend {

namespace {

using Block = std::array<uint32_t, wire::kFlashMaxWords>;

uint32_t BlockWords(uint32_t remaining) { return std::min(remaining, wire::kFlashMaxWords); }

bool Fail(UpdateSink& sink, const char* text) {
    sink.ShowStatus(text);
    return false;
}

// Reads one erased sector back; every word must be the erased value. A
// word that is not still lets the rest of the sector be read and tested.
bool BlankCheckSector(CVelk1394& device, uint32_t start, uint32_t words, Block& verify,
                      UpdateSink& sink) {
    sink.SetMax(Bar::Verify, float(words));
    bool blank = true;
    for (uint32_t tested = 0; tested < words;) {
        const uint32_t n = BlockWords(words - tested);
        uint32_t result = 0;
        if (!device.ReadFlash(start + 4 * tested, n, verify.data(), result)) {
            return Fail(sink, msg::kLoopReadFailed);
        }
        sink.ShowProgress(Bar::Verify, int(tested));
        blank = blank && std::all_of(verify.begin(), verify.begin() + n,
                                     [](uint32_t w) { return w == wire::kErasedWord; });
        tested += n;
    }
    return blank || Fail(sink, msg::kEraseVerify);
}

}  // namespace

bool ReadAndCompare(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                    bool& same, UpdateSink& sink) {
    sink.SetMax(Bar::Read, float(length));
    std::vector<uint32_t> flash(length);
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = BlockWords(length - done);
        uint32_t result = 0;
        if (!device.ReadFlash(address + 4 * done, n, flash.data() + done, result)) {
            return Fail(sink, msg::kReadFailed);
        }
        done += n;
        sink.ShowProgress(Bar::Read, int(done));
    }
    same = std::equal(flash.begin(), flash.end(), data);
    return true;
}

bool EraseRegion(CVelk1394& device, uint32_t address, uint32_t length, UpdateSink& sink) {
    sink.ShowStatus(msg::kErasingFlash);
    sink.SetMax(Bar::Erase, float(length));
    Block verify{};
    uint32_t erased = 0;
    // 64-bit end: a region may end exactly at the top of flash.
    const uint64_t end = uint64_t(address) + uint64_t(length) * 4;
    for (uint64_t at = address; at < end;) {
        const uint32_t start = wire::SectorStart(uint32_t(at));
        const uint32_t words = wire::SectorBytes(uint32_t(at)) / 4;
        if (!device.EraseFlash(start)) return Fail(sink, msg::kEraseFailed);
        if (!device.WaitFlashReady()) return Fail(sink, msg::kNotReady);
        erased += words;
        sink.ShowProgress(Bar::Erase, int(erased));
        if (!BlankCheckSector(device, start, words, verify, sink)) return false;
        at = uint64_t(start) + uint64_t(words) * 4;
    }
    sink.ShowProgress(Bar::Verify, 0);
    return true;
}

bool WriteRegion(CVelk1394& device, uint32_t address, uint32_t length, const uint32_t* data,
                 UpdateSink& sink) {
    sink.ShowStatus(msg::kWritingFlash);
    sink.SetMax(Bar::Write, float(length));
    sink.SetMax(Bar::Verify, float(length));
    Block verify{};
    for (uint32_t written = 0; written < length;) {
        const uint32_t n = BlockWords(length - written);
        if (!device.WriteFlash(address, n, data)) return Fail(sink, msg::kWriteFailed);
        if (!device.WaitFlashReady()) return Fail(sink, msg::kNotReady);
        written += n;
        sink.ShowProgress(Bar::Write, int(written));
        uint32_t result = 0;
        if (!device.ReadFlash(address, n, verify.data(), result)) {
            return Fail(sink, msg::kLoopReadFailed);
        }
        if (!std::equal(verify.begin(), verify.begin() + n, data)) {
            return Fail(sink, msg::kWriteVerify);
        }
        sink.ShowProgress(Bar::Verify, int(written));
        data += n;
        address += 4 * n;
    }
    return true;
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
