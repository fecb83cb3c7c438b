// Helpers for the simulator tests: one io-control with a request block
// built from an operation of the wire table, and a private temporary
// directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/wire.h"
#include "sim/interface.h"
#include "tests/support/temp_dir.h"

namespace coralsim {
// Test names and failure messages show the model, not its bytes.
inline void PrintTo(Model model, std::ostream* os) { *os << (model == Model::CB8 ? "CB8" : "CB12"); }
}  // namespace coralsim

namespace simtest {

// Bytes of an output buffer the driver did not write keep this value.
inline constexpr uint8_t kUntouched = 0xA5;

struct Reply {
    bool ok = false;
    uint32_t bytesReturned = 0;
    std::vector<uint8_t> out;

    uint32_t Word(size_t index) const { return wire::GetWord(out.data(), index); }
    int32_t Int(size_t index) const { return int32_t(Word(index)); }
    uint32_t Status() const { return Word(wire::kWordStatus); }
    uint32_t Result() const { return Word(wire::kWordResult); }
    // Driver status 0 and result word 0: the request was carried out.
    bool Done() const { return ok && Status() == wire::kStatusOk && Result() == wire::kResultOk; }
};

// Overrides of what a well-formed request of an operation looks like.
struct Shape {
    int64_t sizeWord = -1;   // -1: the operation's own
    int64_t sent = -1;
    int64_t outLength = -1;
};

inline Reply Raw(coralsim::Interface& iface, uint32_t code, const std::vector<uint8_t>& in,
                 uint32_t outLength) {
    Reply reply;
    reply.out.assign(std::max<size_t>(outLength, 4 * wire::kBlockWords), kUntouched);
    reply.ok = iface.IoControl(code, in.data(), uint32_t(in.size()), reply.out.data(), outLength,
                               reply.bytesReturned);
    return reply;
}

// Sends `op` with parameters from word 7 on (a write's data follows in
// the data area), as the device layer fills its block.
inline Reply Send(coralsim::Interface& iface, const wire::Op& op,
                  std::initializer_list<uint32_t> params = {}, Shape shape = {},
                  uint32_t meterReplyBytes = 0) {
    std::vector<uint8_t> block(wire::kBlockBytes, 0);
    wire::PutWord(block.data(), wire::kWordSize,
                  shape.sizeWord >= 0 ? uint32_t(shape.sizeWord) : op.sizeWord);
    wire::PutWord(block.data(), wire::kWordCategory, op.category);
    wire::PutWord(block.data(), wire::kWordCode, op.code);
    size_t word = wire::kWordParam1;
    for (uint32_t value : params) wire::PutWord(block.data(), word++, value);
    block.resize(shape.sent >= 0 ? size_t(shape.sent) : op.sent);
    const uint32_t out = shape.outLength >= 0 ? uint32_t(shape.outLength)
                         : op.out == 0       ? meterReplyBytes
                                             : op.out;
    return Raw(iface, wire::kCommandCode, block, out);
}

inline std::vector<uint8_t> ControlRecord(uint32_t function, uint32_t argument = 0) {
    std::vector<uint8_t> record(wire::kControlBytes, 0);
    wire::PutWord(record.data(), wire::kControlWordFunction, function);
    wire::PutWord(record.data(), wire::kControlWordArgument, argument);
    return record;
}

inline uint32_t MeterBytes(coralsim::Model model) {
    return model == coralsim::Model::CB8 ? uint32_t(wire::MeterReplyBytes(10, 10))
                                         : uint32_t(wire::MeterReplyBytes(12, 12));
}

using testsupport::TempDir;

}  // namespace simtest
