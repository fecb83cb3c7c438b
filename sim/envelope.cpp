/*
 * Holds the table of wire operations the simulated driver knows, and checks each request against
 * it. CheckRequest needs the words up to the code, looks the operation up by category and code,
 * then checks the size word, the input length and the room for the reply, in that order, setting
 * `found` only when it accepts.
 */
#include "sim/envelope.h"

#include <iterator>

namespace coralsim {

namespace {

namespace op = wire::op;
constexpr wire::Op kOps[] = {
    op::kGetHardwareCaps, op::kGetMeters,
    op::kSetMonitorGain,  op::kGetMonitorGain,  op::kSetMonitorMute,    op::kGetMonitorMute,
    op::kSetMonitorSolo,  op::kGetMonitorSolo,  op::kSetMonitorPan,     op::kGetMonitorPan,
    op::kSetPipeOutGain,  op::kGetPipeOutGain,  op::kSetPipeOutMute,    op::kGetPipeOutMute,
    op::kSetInputNominal, op::kGetInputNominal,
    op::kSetBusOutGain,   op::kGetBusOutGain,   op::kSetBusOutMute,     op::kGetBusOutMute,
    op::kSetOutputNominal, op::kGetOutputNominal,
    op::kSetClock,        op::kGetClock,        op::kSetClearFlags,     op::kGetFlags,
    op::kEraseFlash,      op::kReadFlash,       op::kWriteFlash,        op::kGetFlashReady,
};

// The driver cannot even find the category and code in less than this.
constexpr uint32_t kMinimumRequest = (wire::kWordCode + 1) * 4;

}  // namespace

std::span<const wire::Op> KnownOps() { return kOps; }

// A linear search in table order; null for a pair the table does not hold.
const wire::Op* FindOp(uint32_t category, uint32_t code) {
    for (const wire::Op& known : kOps)
        if (known.category == category && known.code == code) return &known;
    return nullptr;
}

// The meter reply's length comes from the caller; every other operation's reply length is fixed in
// its table entry.
uint32_t ReplyBytes(const wire::Op& request, uint32_t meterReplyBytes) {
    const bool meters = request.category == op::kGetMeters.category &&
                        request.code == op::kGetMeters.code;
    return meters ? meterReplyBytes : request.out;
}

Verdict CheckRequest(const uint8_t* in, uint32_t inLength, uint32_t outLength,
                     uint32_t meterReplyBytes, const wire::Op*& found) {
    found = nullptr;
    // A null or short buffer is refused before any word is read.
    if (!in || inLength < kMinimumRequest) return Verdict::kShortInput;
    const wire::Op* known = FindOp(wire::GetWord(in, wire::kWordCategory),
                                   wire::GetWord(in, wire::kWordCode));
    if (!known) return Verdict::kUnknownOp;
    if (wire::GetWord(in, wire::kWordSize) != known->sizeWord) return Verdict::kWrongSize;
    // The size word is checked before the length, so a request naming the wrong size is reported
    // as that even when it is also short.
    if (inLength < known->sent) return Verdict::kShortInput;
    if (outLength < ReplyBytes(*known, meterReplyBytes)) return Verdict::kShortOutput;
    found = known;
    return Verdict::kAccepted;
}

}  // namespace coralsim
