// The request envelope as a strict driver checks it: every block operation
// the driver knows, and whether a request names one of them with the size
// word and buffer lengths that operation needs.
#pragma once

#include <cstdint>
#include <span>

#include "device/wire.h"

namespace coralsim {

// Every block operation of control code wire::kCommandCode.
std::span<const wire::Op> KnownOps();

// The operation with this category and code, or null.
const wire::Op* FindOp(uint32_t category, uint32_t code);

// The output buffer `op` needs and the bytes its reply fills. The meter
// reply's length depends on the model's meter counts.
uint32_t ReplyBytes(const wire::Op& op, uint32_t meterReplyBytes);

// Why a request is refused, or kAccepted.
enum class Verdict { kAccepted, kShortInput, kUnknownOp, kWrongSize, kShortOutput };

// Checks a request whose first `inLength` bytes are `in`; on acceptance
// `op` is the operation it names.
Verdict CheckRequest(const uint8_t* in, uint32_t inLength, uint32_t outLength,
                     uint32_t meterReplyBytes, const wire::Op*& op);

}  // namespace coralsim
