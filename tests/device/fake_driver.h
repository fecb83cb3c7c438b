// A small stand-in for the driver and one interface, for the device tests:
// it answers the capabilities, driver information, mixer, clock, flag and
// flash requests from plain memory, and takes a script of replies that
// override its answers one call at a time (busy, failures, odd words).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/wire.h"

struct ScriptedReply {
    bool callOk = true;  // false: the io-control itself fails
    uint32_t status = wire::kStatusOk;
    uint32_t result = wire::kResultOk;
    std::vector<std::pair<size_t, uint32_t>> words;  // further reply words (word index, value)
};

inline ScriptedReply Reply(uint32_t status, uint32_t result,
                           std::vector<std::pair<size_t, uint32_t>> words = {}) {
    ScriptedReply reply;
    reply.status = status;
    reply.result = result;
    reply.words = std::move(words);
    return reply;
}

class FakeDriver {
public:
    enum class Model { CB8, CB12 };
    explicit FakeDriver(Model model = Model::CB8);

    std::array<uint8_t, wire::kCapsBytes> caps{};
    std::array<uint8_t, wire::kDriverInfoBytes> driverInfo{};
    bool capsFail = false;        // the capabilities call fails
    bool driverInfoFail = false;  // the driver information call fails

    void SetCapsWord(size_t offset, uint32_t value) { wire::PutU32(caps.data(), offset, value); }
    void Script(std::initializer_list<ScriptedReply> replies);
    void Script(const ScriptedReply& reply, int times);

    // The driver side of one buffered call: `buffer` is the system buffer,
    // holding the input at its start; returns the call's success and the
    // byte count to hand back. Safe from any thread.
    bool Answer(uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* buffer,
                uint32_t outLength, uint32_t& bytesReturned);

    uint32_t FlashWord(uint32_t address) const;
    int32_t BufferSizeSet() const { return bufferSize; }

private:
    void AnswerBlock(const uint8_t* in, uint8_t* out, uint32_t outLength);
    void AnswerControl(const uint8_t* in, uint8_t* out);
    void AnswerMixer(uint32_t category, uint32_t code, uint32_t sizeWord, const uint8_t* in,
                     uint8_t* out);
    void AnswerClock(uint32_t code, const uint8_t* in, uint8_t* out);
    void AnswerFlash(uint32_t code, const uint8_t* in, uint8_t* out);

    mutable std::mutex mutex;
    std::deque<ScriptedReply> script;
    std::map<std::vector<uint32_t>, int32_t> mixer;  // (category, get code, indices...) -> value
    std::map<uint32_t, uint32_t> flash;              // written words; absent reads erased
    int32_t clockSource = 0, clockRate = 48000, bufferSize = 256;
    uint32_t flags = 0;
};
