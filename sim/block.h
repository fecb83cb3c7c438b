// The working copy of one request block while the simulated driver executes
// it: the bytes the caller sent, zero beyond them, as the single system
// buffer of a buffered io-control holds them; handlers read their
// parameters from it and leave their results in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/wire.h"

namespace coralsim {

class Block {
public:
    // `size` is at least a whole block, so every block word can be read.
    Block(const void* in, uint32_t inLength, size_t size)
        : bytes(std::max(size, wire::kBlockBytes), 0) {
        if (in) std::memcpy(bytes.data(), in, std::min<size_t>(inLength, bytes.size()));
    }
    uint32_t Word(size_t index) const { return wire::GetWord(bytes.data(), index); }
    int32_t Int(size_t index) const { return static_cast<int32_t>(Word(index)); }
    void Set(size_t index, uint32_t value) { wire::PutWord(bytes.data(), index, value); }
    uint8_t* Data() { return bytes.data(); }
    const uint8_t* Data() const { return bytes.data(); }
    size_t Size() const { return bytes.size(); }

private:
    std::vector<uint8_t> bytes;
};

}  // namespace coralsim
