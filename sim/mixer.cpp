/*
 * Executes the mixer, clock and flag requests on a request block and returns the result word.
 * Execute looks up the request's category and code in kChannelOps, whose entries name a parameter
 * target and whether the request sets or reads it. kTargets then says whether that target is a
 * monitor cell addressed by input and bus or a per-channel value, and how a sent value is
 * accepted. Slot turns the block's index words into a pointer to the stored field and refuses
 * out-of-range channels. Clock and flag requests are handled by their own methods, and Reset must
 * run before any request, which the constructor does.
 */
#include "sim/mixer.h"

#include <algorithm>
#include <iterator>

namespace coralsim {

namespace {

// kTargets is indexed by these values, so its entries must follow this order. The four monitor
// targets must also stay first, in the order gain, mute, solo, pan, because Slot picks a cell
// field with target - kMonitorGain.
enum Target {
    kMonitorGain, kMonitorMute, kMonitorSolo, kMonitorPan,
    kPipeGain, kPipeMute, kBusGain, kBusMute, kInputNominal, kOutputNominal,
};

// How a value sent to a parameter is taken, and refused.
enum class Value { Gain, Switch, Pan, InputLevel, OutputLevel };

// Ties one wire operation to the parameter it reaches; set is true for a store and false for a
// read-back.
struct ChannelOp {
    const wire::Op* op;
    Target target;
    bool set;
};

struct TargetInfo {
    bool monitor;  // indexed by (input, bus) in words 7 and 8; value in word 9
    Value value;
};

// One entry per Target, in enumerator order.
constexpr TargetInfo kTargets[] = {
    {true, Value::Gain},   {true, Value::Switch},  {true, Value::Switch},
    {true, Value::Pan},    {false, Value::Gain},   {false, Value::Switch},
    {false, Value::Gain},  {false, Value::Switch}, {false, Value::InputLevel},
    {false, Value::OutputLevel},
};

namespace op = wire::op;
// Each target appears twice, once to set and once to get. FindChannelOp returns the first match,
// so a repeated op would hide every later entry for it.
constexpr ChannelOp kChannelOps[] = {
    {&op::kSetMonitorGain, kMonitorGain, true},   {&op::kGetMonitorGain, kMonitorGain, false},
    {&op::kSetMonitorMute, kMonitorMute, true},   {&op::kGetMonitorMute, kMonitorMute, false},
    {&op::kSetMonitorSolo, kMonitorSolo, true},   {&op::kGetMonitorSolo, kMonitorSolo, false},
    {&op::kSetMonitorPan, kMonitorPan, true},     {&op::kGetMonitorPan, kMonitorPan, false},
    {&op::kSetPipeOutGain, kPipeGain, true},      {&op::kGetPipeOutGain, kPipeGain, false},
    {&op::kSetPipeOutMute, kPipeMute, true},      {&op::kGetPipeOutMute, kPipeMute, false},
    {&op::kSetBusOutGain, kBusGain, true},        {&op::kGetBusOutGain, kBusGain, false},
    {&op::kSetBusOutMute, kBusMute, true},        {&op::kGetBusOutMute, kBusMute, false},
    {&op::kSetInputNominal, kInputNominal, true}, {&op::kGetInputNominal, kInputNominal, false},
    {&op::kSetOutputNominal, kOutputNominal, true},
    {&op::kGetOutputNominal, kOutputNominal, false},
};

// Requests outside the channel table; Execute sends each one to its own method by name.
const wire::Op* const kClockOps[] = {&op::kSetClock, &op::kGetClock, &op::kSetClearFlags,
                                     &op::kGetFlags};

// Only category and code identify an op; any other field of wire::Op plays no part in matching.
bool Same(const wire::Op& a, const wire::Op& b) {
    return a.category == b.category && a.code == b.code;
}

// A linear scan of the table; null when the request is not a channel op.
const ChannelOp* FindChannelOp(const wire::Op& request) {
    for (const ChannelOp& entry : kChannelOps)
        if (Same(*entry.op, request)) return &entry;
    return nullptr;
}

// The value to store for `sent`, or false when the hardware refuses it.
// An output set to "-10" reports -2; that reading is accepted back as
// "-10", in full or as the low byte a session record keeps of it.
bool Accept(Value kind, int32_t sent, int32_t& stored) {
    switch (kind) {
    case Value::Gain:
        stored = sent;
        return true;
    case Value::Switch:
        // Any nonzero value is stored as 1, so 5 is stored as 1.
        stored = sent != 0 ? 1 : 0;
        return true;
    case Value::Pan:
        // An out-of-range pan is still written to stored, but false is returned and ExecuteChannel
        // never copies it into the slot.
        stored = sent;
        return sent >= wire::kPanLeft && sent <= wire::kPanRight;
    case Value::InputLevel:
        stored = sent;
        return sent == wire::kNominalPlus4 || sent == wire::kNominalMinus10;
    case Value::OutputLevel:
        // Anything other than +4 is stored as the readback code. When -10, the readback, or the
        // readback's low byte is sent, the stored value is the readback, so a later get returns
        // the full readback.
        stored = sent == wire::kNominalPlus4 ? wire::kNominalPlus4
                                             : wire::kOutputNominalMinus10Readback;
        return sent == wire::kNominalPlus4 || sent == wire::kNominalMinus10 ||
               sent == wire::kOutputNominalMinus10Readback ||
               sent == (wire::kOutputNominalMinus10Readback & 0xFF);
    }
    // Reached only when kind holds no enumerator of Value.
    return false;
}

// A rate is accepted only when it exactly matches an entry of wire::kSampleRates.
bool KnownRate(int32_t rate) {
    return std::find(std::begin(wire::kSampleRates), std::end(wire::kSampleRates), rate) !=
           std::end(wire::kSampleRates);
}

// A SetClock part equal to -1 keeps its current value.
constexpr int32_t kUnchanged = -1;

}  // namespace

// traits is held by reference, so the ModelTraits object must outlive the mixer.
Mixer::Mixer(const ModelTraits& modelTraits) : traits(modelTraits) { Reset(); }

void Mixer::Reset() {
    const int outputs = traits.outputs;
    // Cells are stored row by row per input at input * outputs + bus. With 10 outputs, input 3 on
    // bus 4 is cell 34. The assign call resets every cell to its defaults first.
    cells.assign(size_t(traits.inputs * outputs), MonitorCell{});
    for (int input = 0; input < traits.inputs; ++input) {
        for (int bus = 0; bus < outputs; ++bus) {
            MonitorCell& cell = cells[size_t(input * outputs + bus)];
            // Even inputs are panned hard left and odd inputs hard right, in every column.
            cell.pan = input % 2 == 0 ? wire::kPanLeft : wire::kPanRight;
            // An input has unity gain only on the two busses of its own pair; for example, input 3
            // is at unity on busses 2 and 3. All its other cells keep gain 0.
            if (bus / 2 == input / 2) cell.gain = wire::kUnityGain;
        }
    }
    pipes.assign(size_t(outputs), Strip{});
    busses.assign(size_t(outputs), Strip{});
    inputNominal.assign(size_t(traits.inputs), wire::kNominalPlus4);
    outputNominal.assign(size_t(outputs), wire::kNominalPlus4);
    clockSource = 0;
    sampleRate = 48000;
    flags = 0;
}

bool Mixer::Handles(const wire::Op& request) {
    if (FindChannelOp(request)) return true;
    return std::any_of(std::begin(kClockOps), std::end(kClockOps),
                       [&](const wire::Op* entry) { return Same(*entry, request); });
}

// A request that matches nothing here fails rather than being ignored.
uint32_t Mixer::Execute(const wire::Op& request, Block& block) {
    if (FindChannelOp(request)) return ExecuteChannel(request, block);
    if (Same(request, op::kSetClock)) return SetClock(block);
    if (Same(request, op::kGetClock)) return GetClock(block);
    if (Same(request, op::kSetClearFlags)) return SetClearFlags(block);
    if (Same(request, op::kGetFlags)) return GetFlags(block);
    return wire::kResultFailed;
}

// The first parameter word is the channel index, and for monitor targets the second is the bus. A
// null return means the index is out of range, and the caller reports a failure.
int32_t* Mixer::Slot(int target, const Block& block, bool monitor) {
    const int32_t index = block.Int(wire::kWordParam1);
    if (monitor) {
        const int32_t bus = block.Int(wire::kWordParam2);
        if (index < 0 || index >= traits.inputs || bus < 0 || bus >= traits.outputs) return nullptr;
        MonitorCell& cell = cells[size_t(index * traits.outputs + bus)];
        int32_t* fields[] = {&cell.gain, &cell.mute, &cell.solo, &cell.pan};
        return fields[target - kMonitorGain];
    }
    // Input nominal levels are bounded by the input count; every other per-channel target is
    // bounded by the output count.
    const int limit = target == kInputNominal ? traits.inputs : traits.outputs;
    if (index < 0 || index >= limit) return nullptr;
    switch (target) {
    case kPipeGain: return &pipes[size_t(index)].gain;
    case kPipeMute: return &pipes[size_t(index)].mute;
    case kBusGain: return &busses[size_t(index)].gain;
    case kBusMute: return &busses[size_t(index)].mute;
    case kInputNominal: return &inputNominal[size_t(index)];
    case kOutputNominal: return &outputNominal[size_t(index)];
    default: return nullptr;
    }
}

uint32_t Mixer::ExecuteChannel(const wire::Op& request, Block& block) {
    // The lookup is dereferenced without a check, because Execute calls this only after
    // FindChannelOp has found the entry.
    const ChannelOp& entry = *FindChannelOp(request);
    const TargetInfo& info = kTargets[entry.target];
    int32_t* slot = Slot(entry.target, block, info.monitor);
    if (!slot) return wire::kResultFailed;
    // The value sits after the index words: word 3 when both input and bus are given, word 2
    // otherwise.
    const size_t valueWord = info.monitor ? wire::kWordParam3 : wire::kWordParam2;
    if (!entry.set) {
        // A stored negative value, such as a pan or a readback code, goes back as its 32-bit
        // pattern.
        block.Set(valueWord, uint32_t(*slot));
        return wire::kResultOk;
    }
    int32_t stored = 0;
    // A refused value leaves the slot as it was.
    if (!Accept(info.value, block.Int(valueWord), stored)) return wire::kResultFailed;
    *slot = stored;
    return wire::kResultOk;
}

// Either part may be -1 to keep it; nothing changes unless both parts are
// acceptable. Only a source the hardware can lock to is taken.
uint32_t Mixer::SetClock(const Block& block) {
    const int32_t source = block.Int(wire::kWordParam1);
    const int32_t rate = block.Int(wire::kWordParam2);
    // The source must be in range and its bit must be set in the model's clockSources mask; a
    // model whose mask lacks bit 3 refuses source 3.
    const bool sourceOk = source == kUnchanged ||
                          (source >= 0 && source < wire::kClockSourceCount &&
                           (traits.clockSources >> source & 1u) != 0);
    const bool rateOk = rate == kUnchanged || KnownRate(rate);
    // Both parts are checked before either is written, so a good source with an unknown rate
    // changes nothing.
    if (!sourceOk || !rateOk) return wire::kResultFailed;
    if (source != kUnchanged) clockSource = source;
    if (rate != kUnchanged) sampleRate = rate;
    return wire::kResultOk;
}

uint32_t Mixer::GetClock(Block& block) const {
    block.Set(wire::kWordParam1, uint32_t(clockSource));
    block.Set(wire::kWordParam2, uint32_t(sampleRate));
    return wire::kResultOk;
}

// One command carries both masks; bits named in both end up clear.
uint32_t Mixer::SetClearFlags(const Block& block) {
    // Setting happens before clearing. With flags 0101, set 0011 and clear 0110, the result is
    // 0111 & ~0110 = 0001.
    flags = (flags | block.Word(wire::kWordParam1)) & ~block.Word(wire::kWordParam2);
    return wire::kResultOk;
}

uint32_t Mixer::GetFlags(Block& block) const {
    block.Set(wire::kWordParam1, flags);
    return wire::kResultOk;
}

}  // namespace coralsim
