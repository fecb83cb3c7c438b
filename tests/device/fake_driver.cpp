/*
 * Answers the driver's io-control requests from memory. Answer takes the next scripted reply, pads
 * the request and the system buffer, and sends command blocks to AnswerBlock, which hands them by
 * category to the capability, meter, clock, flash and mixer handlers; driver-control requests go
 * to AnswerControl instead. The handlers keep state across calls in the mixer map, the flash map
 * and the clock, flag and buffer-size fields, so a value set by one request is what a later get
 * reads back. The scripted status, result and extra words are then laid over the answer, and
 * outLength bytes are copied back. Each public entry point takes the one mutex, so calls from
 * several threads are serialised.
 */
#include "tests/device/fake_driver.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads word `word` only if all four of its bytes lie inside the first `length` bytes, else gives
// 0: for length 10, word 1 (bytes 4 to 7) is read and word 2 (bytes 8 to 11) gives 0.
uint32_t Word(const uint8_t* base, size_t word, uint32_t length) {
    return (word + 1) * 4 <= length ? wire::GetWord(base, word) : 0;
}

}  // namespace

// Fills the capability and driver-information records each new driver reports; only the model
// code, the model name and the pipe and meter counts (10 for CB8, 12 otherwise) depend on the
// model.
FakeDriver::FakeDriver(Model model) {
    const bool cb8 = model == Model::CB8;
    SetCapsWord(wire::caps::kVendorWord, wire::MakeVendorWord(wire::kVendorId));
    SetCapsWord(wire::caps::kModelCode, cb8 ? wire::kModelCodeCB8 : wire::kModelCodeCB12);
    const char* name = cb8 ? "CoralBeam8" : "CoralBeam12";
    // Copies the name with its terminator; the caps bytes after it stay zero from the array's zero
    // fill.
    std::memcpy(&caps[wire::caps::kModelName], name, std::strlen(name) + 1);
    SetCapsWord(wire::caps::kClockSources, 0x1F);
    SetCapsWord(wire::caps::kPipeCount, cb8 ? 10 : 12);
    SetCapsWord(wire::caps::kOutputMeterCount, cb8 ? 10 : 12);
    SetCapsWord(wire::caps::kInputMeterCount, cb8 ? 10 : 12);
    SetCapsWord(wire::caps::kFirmwareVersion, wire::MakeVersion(1, 2, 3));
    SetCapsWord(wire::caps::kFirmwareVersion2, wire::MakeVersion(1, 1, 0));
    wire::PutU32(driverInfo.data(), wire::driverinfo::kDriverVersion, wire::MakeVersion(2, 5, 1));
    wire::PutU32(driverInfo.data(), wire::driverinfo::kMinBufferSize, 64);
    wire::PutU32(driverInfo.data(), wire::driverinfo::kMaxBufferSize, 2048);
    // Starts at 256, the same as the bufferSize field, so the driver information and BufferSizeSet
    // agree before any set-buffer-size request.
    wire::PutU32(driverInfo.data(), wire::driverinfo::kBufferSize, 256);
}

void FakeDriver::Script(std::initializer_list<ScriptedReply> replies) {
    std::lock_guard lock(mutex);
    // Replies are appended after any still queued, and Answer consumes them from the front, one
    // per call.
    script.insert(script.end(), replies.begin(), replies.end());
}

void FakeDriver::Script(const ScriptedReply& reply, int times) {
    std::lock_guard lock(mutex);
    // Queues `times` copies of the same reply, so for example the next two calls can both see a
    // busy driver.
    script.insert(script.end(), size_t(times), reply);
}

uint32_t FakeDriver::FlashWord(uint32_t address) const {
    std::lock_guard lock(mutex);
    // Reads flash without consuming a scripted reply; an address never written, or erased since,
    // reads as the erased word.
    auto it = flash.find(address);
    return it == flash.end() ? wire::kErasedWord : it->second;
}

bool FakeDriver::Answer(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* buffer,
                        uint32_t outLength, uint32_t& bytesReturned) {
    std::lock_guard lock(mutex);
    // Cleared first so each failing return below reports no bytes.
    bytesReturned = 0;
    ScriptedReply reply;
    // An empty script gives the default reply: success with OK status and result and no extra
    // words. A queued reply is consumed even when the call code is refused further down.
    if (!script.empty()) {
        reply = script.front();
        script.pop_front();
    }
    // A scripted io-control failure returns before any handler runs, so no state changes.
    if (!reply.callOk) return false;
    // Requests shorter than their envelope are not the fake's concern: pad
    // them so the parsers below never read past the input.
    std::vector<uint8_t> input(std::max<size_t>(inLength, wire::kBlockBytes), 0);
    std::copy_n(in, inLength, input.begin());
    std::vector<uint8_t> out(std::max<size_t>(outLength, wire::kBlockBytes), 0);
    // The output starts as the caller's buffer, which holds the input at its start, so words no
    // handler writes come back as they were sent.
    std::copy_n(buffer, outLength, out.begin());
    if (code == wire::kCommandCode) {
        // Checked against inLength rather than the padded size, so a request too short to hold its
        // category and code never matches and is answered normally.
        if (Word(input.data(), wire::kWordCategory, inLength) == wire::kCatDevice &&
            Word(input.data(), wire::kWordCode, inLength) == wire::op::kGetHardwareCaps.code && capsFail)
            return false;
        AnswerBlock(input.data(), out.data(), outLength);
        // Status and result are written only when the output holds the whole header; a shorter
        // output gets the handler's bytes alone.
        if (outLength >= wire::kHeaderBytes) {
            wire::PutWord(out.data(), wire::kWordStatus, reply.status);
            wire::PutWord(out.data(), wire::kWordResult, reply.result);
        }
    } else if (code == wire::kDriverControlCode) {
        if (wire::GetWord(input.data(), wire::kControlWordFunction) == wire::kFunctionDriverInfo &&
            driverInfoFail)
            return false;
        // Control answers get no status or result words; only the scripted extra words below apply
        // to them.
        AnswerControl(input.data(), out.data());
    } else {
        return false;
    }
    // Scripted words are written last and so override anything the handler wrote, in command and
    // control answers alike.
    for (const auto& [word, value] : reply.words) wire::PutWord(out.data(), word, value);
    std::copy_n(out.begin(), outLength, buffer);
    // On success the full output length is reported, however much the handler filled.
    bytesReturned = outLength;
    return true;
}

void FakeDriver::AnswerBlock(const uint8_t* in, uint8_t* out, uint32_t outLength) {
    const uint32_t category = wire::GetWord(in, wire::kWordCategory);
    const uint32_t code = wire::GetWord(in, wire::kWordCode);
    const uint32_t sizeWord = wire::GetWord(in, wire::kWordSize);
    if (category == wire::kCatDevice && code == wire::op::kGetHardwareCaps.code) {
        // The whole caps record is copied at its reply offset, including any words a test changed
        // with SetCapsWord.
        std::copy(caps.begin(), caps.end(), out + wire::kCapsReplyOffset);
    } else if (category == wire::kCatDevice && code == wire::op::kGetMeters.code) {
        // Every meter value tells its own position, so a test can find it.
        wire::PutU32(out, wire::meters::kStatusWord, wire::meters::kMidiInBit | 1);
        // Stops at the last whole word inside outLength, so a shorter output gets fewer meter
        // values and never a partial one.
        for (size_t at = wire::meters::kValues; at + 4 <= outLength; at += 4)
            wire::PutU32(out, at, uint32_t(at));
    } else if (category == wire::kCatClock) {
        AnswerClock(code, in, out);
    } else if (category == wire::kCatFlash) {
        AnswerFlash(code, in, out);
    } else {
        // Any other category, with any code, goes to the mixer handler, which treats every request
        // as a get or a set by the parity of its code.
        AnswerMixer(category, code, sizeWord, in, out);
    }
}

// Setters have even codes and their getters the next odd one; the indices
// are the parameter words before the value (two for the monitor mix).
void FakeDriver::AnswerMixer(uint32_t category, uint32_t code, uint32_t sizeWord,
                             const uint8_t* in, uint8_t* out) {
    // A size word of 9 marks the two-index form; any other size word gets one index.
    const size_t indices = sizeWord == 9 ? 2 : 1;
    // Or-ing in 1 gives a setter and its getter the same key: a setter with code 6 and a getter
    // with code 7 both use 7.
    std::vector<uint32_t> key{category, code | 1};
    for (size_t i = 0; i < indices; ++i) key.push_back(wire::GetWord(in, wire::kWordParam1 + i));
    const size_t valueWord = wire::kWordParam1 + indices;
    // A get of a key never set reads 0 into the value word, which follows the index words.
    if (code % 2 == 0)
        mixer[key] = wire::GetI32(in, valueWord * 4);
    else
        wire::PutWord(out, valueWord, uint32_t(mixer.count(key) ? mixer[key] : 0));
}

void FakeDriver::AnswerClock(uint32_t code, const uint8_t* in, uint8_t* out) {
    const int32_t p1 = wire::GetI32(in, wire::kWordParam1 * 4);
    const int32_t p2 = wire::GetI32(in, wire::kWordParam2 * 4);
    if (code == wire::op::kSetClock.code) {
        // -1 leaves that half unchanged: a set with p1 -1 and p2 44100 changes the rate and keeps
        // the source.
        if (p1 != -1) clockSource = p1;
        if (p2 != -1) clockRate = p2;
    } else if (code == wire::op::kGetClock.code) {
        wire::PutWord(out, wire::kWordParam1, uint32_t(clockSource));
        wire::PutWord(out, wire::kWordParam2, uint32_t(clockRate));
    } else if (code == wire::op::kSetClearFlags.code) {
        // Sets first, then clears, so a bit named in both ends up cleared: flags 0b0011 with p1
        // 0b0100 and p2 0b0001 gives 0b0110.
        flags = (flags | uint32_t(p1)) & ~uint32_t(p2);
    } else if (code == wire::op::kGetFlags.code) {
        wire::PutWord(out, wire::kWordParam1, flags);
    }
}

void FakeDriver::AnswerFlash(uint32_t code, const uint8_t* in, uint8_t* out) {
    const uint32_t address = wire::GetWord(in, wire::kWordParam1);
    // The word count is capped at kFlashMaxWords, so a larger request reads or writes only that
    // many words.
    const uint32_t count = std::min(wire::GetWord(in, wire::kWordParam2), wire::kFlashMaxWords);
    if (code == wire::op::kEraseFlash.code) {
        const uint32_t start = wire::SectorStart(address);
        // Removes every written word from the sector's start up to the sector's end, whatever
        // address inside the sector was given.
        flash.erase(flash.lower_bound(start), flash.lower_bound(start + wire::SectorBytes(address)));
    } else if (code == wire::op::kReadFlash.code) {
        for (uint32_t i = 0; i < count; ++i) {
            auto it = flash.find(address + 4 * i);
            wire::PutWord(out, wire::kWordData + i, it == flash.end() ? wire::kErasedWord : it->second);
        }
    } else if (code == wire::op::kWriteFlash.code) {
        for (uint32_t i = 0; i < count; ++i) {
            // A word not yet written starts as the erased word, so first and later writes are
            // ANDed alike: writing 0x0F over 0x3C leaves 0x0C.
            auto [it, fresh] = flash.try_emplace(address + 4 * i, wire::kErasedWord);
            (void)fresh;
            it->second &= wire::GetWord(in, wire::kWordData + i);  // NOR: writing only clears bits
        }
    }
}

void FakeDriver::AnswerControl(const uint8_t* in, uint8_t* out) {
    const uint32_t function = wire::GetWord(in, wire::kControlWordFunction);
    if (function == wire::kFunctionDriverInfo) {
        std::copy(driverInfo.begin(), driverInfo.end(), out + wire::kDriverInfoReplyOffset);
    } else if (function == wire::kFunctionSetBufferSize) {
        // The new size is also written into the driver information, so a later driver-info request
        // reports it.
        bufferSize = wire::GetI32(in, wire::kControlWordArgument * 4);
        wire::PutU32(driverInfo.data(), wire::driverinfo::kBufferSize, uint32_t(bufferSize));
    }
}
