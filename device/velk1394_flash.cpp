// CVelk1394: the flash commands. Address and count go in words 7 and 8, the
// data in the 64-word data area from word 9; the whole block is the output.
#include "device/velk1394.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Firmware older than 0.75 has no ready query; its flash operations finish
// before the driver answers.
constexpr uint32_t kFirstPollingMinor = 75;
constexpr std::chrono::milliseconds kFlashReadyLimit{2000};
constexpr std::chrono::milliseconds kFlashPollDelay{100};

bool PollsFlash(uint32_t firmware) {
    return wire::VersionMajor(firmware) > 0 || wire::VersionMinor(firmware) >= kFirstPollingMinor;
}

}  // namespace

bool CVelk1394::EraseFlash(uint32_t address) {
    std::lock_guard lock(mutex);
    Prepare(wire::op::kEraseFlash);
    wire::PutWord(block.data(), wire::kWordParam1, address);
    return SendBlock(wire::op::kEraseFlash);
}

// More than the data area holds is refused without a request: the words
// could neither be placed in the block nor copied out of it.
bool CVelk1394::ReadFlash(uint32_t address, uint32_t count, uint32_t* words, uint32_t& result) {
    std::lock_guard lock(mutex);
    if (count > wire::kFlashMaxWords) {
        result = wire::GetWord(block.data(), wire::kWordResult);
        return false;
    }
    Prepare(wire::op::kReadFlash);
    wire::PutWord(block.data(), wire::kWordParam1, address);
    wire::PutWord(block.data(), wire::kWordParam2, count);
    const bool ok = SendBlock(wire::op::kReadFlash);
    result = wire::GetWord(block.data(), wire::kWordResult);
    if (ok)
        for (uint32_t i = 0; i < count; ++i) words[i] = wire::GetWord(block.data(), wire::kWordData + i);
    return ok;
}

// The full block always goes out: data-area words past `count` carry
// whatever earlier requests left there.
bool CVelk1394::WriteFlash(uint32_t address, uint32_t count, const uint32_t* words) {
    std::lock_guard lock(mutex);
    if (count > wire::kFlashMaxWords) return false;
    Prepare(wire::op::kWriteFlash);
    wire::PutWord(block.data(), wire::kWordParam1, address);
    wire::PutWord(block.data(), wire::kWordParam2, count);
    for (uint32_t i = 0; i < count; ++i) wire::PutWord(block.data(), wire::kWordData + i, words[i]);
    return SendBlock(wire::op::kWriteFlash);
}

bool CVelk1394::FlashRange(uint32_t address, uint32_t count, const FlashStep& step,
                           FlashBlock* last, const std::function<bool(FlashBlock&)>& send) {
    bool complete = true;
    for (uint32_t first = 0; first < count;) {
        FlashBlock b;
        b.first = first;
        b.count = std::min(count - first, wire::kFlashMaxWords);
        b.address = address + 4 * first;
        b.ok = send(b);
        complete = complete && b.ok;
        if (last) *last = b;
        if (step ? !step(b) : !b.ok) return false;
        first += b.count;
    }
    return complete;
}

bool CVelk1394::ReadFlashRange(uint32_t address, uint32_t count, uint32_t* words,
                               const FlashStep& step, FlashBlock* last) {
    return FlashRange(address, count, step, last, [&](FlashBlock& b) {
        return ReadFlash(b.address, b.count, words + b.first, b.result);
    });
}

bool CVelk1394::WriteFlashRange(uint32_t address, uint32_t count, const uint32_t* words,
                                const FlashStep& step, FlashBlock* last) {
    return FlashRange(address, count, step, last,
                      [&](FlashBlock& b) { return WriteFlash(b.address, b.count, words + b.first); });
}

// One call, no retry: a busy answer simply means "not ready yet", and the
// driver status is not looked at.
bool CVelk1394::GetFlashReady(int& ready) {
    std::lock_guard lock(mutex);
    Prepare(wire::op::kGetFlashReady);
    bytesReturned = 0;
    const bool ok = handle && handle->IoControl(wire::kCommandCode, block.data(),
                                                wire::op::kGetFlashReady.sent, block.data(),
                                                wire::op::kGetFlashReady.out, bytesReturned);
    ready = ok && wire::GetWord(block.data(), wire::kWordResult) == wire::kResultOk ? 1 : 0;
    return ok;
}

// The mutex is taken only inside each query, so other requests get through
// between polls. The time test comes before the ready flag: a ready answer
// that arrives after the limit still counts as a time-out.
bool CVelk1394::WaitFlashReady() {
    if (!PollsFlash(FirmwareVersion())) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int ready = 0;
        if (!GetFlashReady(ready)) return false;
        if (std::chrono::steady_clock::now() - start > kFlashReadyLimit) return false;
        if (ready) return true;
        std::this_thread::sleep_for(kFlashPollDelay);
    }
}
