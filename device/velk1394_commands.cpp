// CVelk1394: the mixer, clock, flag and buffer-size commands. Each one fills
// the request block under the device mutex, sends it through the retrying
// transport and copies its results out before the mutex is released.
// Parameter words not written keep what earlier requests left there.
#include "device/velk1394.h"

namespace {

void PutParams(uint8_t* block, std::initializer_list<int32_t> params) {
    size_t word = wire::kWordParam1;
    for (int32_t value : params) wire::PutWord(block, word++, uint32_t(value));
}

}  // namespace

bool CVelk1394::IndexedSet(const wire::Op& op, std::initializer_list<int32_t> params) {
    std::lock_guard lock(mutex);
    Prepare(op);
    PutParams(block.data(), params);
    return SendBlock(op);
}

// A failed exchange still hands back the result word: it then holds whatever
// the block held, which is what callers that ignore the flag display.
bool CVelk1394::IndexedGet(const wire::Op& op, std::initializer_list<int32_t> index,
                           size_t resultWord, int32_t& value) {
    std::lock_guard lock(mutex);
    Prepare(op);
    PutParams(block.data(), index);
    const bool ok = SendBlock(op);
    value = wire::GetI32(block.data(), resultWord * 4);
    return ok;
}

// ---------------------------------------------------------------- monitor mix

bool CVelk1394::SetMonitorGain(int input, int bus, int32_t gain) {
    return IndexedSet(wire::op::kSetMonitorGain, {input, bus, gain});
}
bool CVelk1394::GetMonitorGain(int input, int bus, int32_t& gain) {
    return IndexedGet(wire::op::kGetMonitorGain, {input, bus}, wire::kWordParam3, gain);
}
bool CVelk1394::SetMonitorMute(int input, int bus, int32_t mute) {
    return IndexedSet(wire::op::kSetMonitorMute, {input, bus, mute});
}
bool CVelk1394::GetMonitorMute(int input, int bus, int32_t& mute) {
    return IndexedGet(wire::op::kGetMonitorMute, {input, bus}, wire::kWordParam3, mute);
}
bool CVelk1394::SetMonitorSolo(int input, int bus, int32_t solo) {
    return IndexedSet(wire::op::kSetMonitorSolo, {input, bus, solo});
}
bool CVelk1394::GetMonitorSolo(int input, int bus, int32_t& solo) {
    return IndexedGet(wire::op::kGetMonitorSolo, {input, bus}, wire::kWordParam3, solo);
}
bool CVelk1394::SetMonitorPan(int input, int bus, int32_t pan) {
    return IndexedSet(wire::op::kSetMonitorPan, {input, bus, pan});
}
bool CVelk1394::GetMonitorPan(int input, int bus, int32_t& pan) {
    return IndexedGet(wire::op::kGetMonitorPan, {input, bus}, wire::kWordParam3, pan);
}

// ---------------------------------------------------------------- pipes, inputs, busses

bool CVelk1394::SetPipeOutGain(int pipe, int32_t gain) {
    return IndexedSet(wire::op::kSetPipeOutGain, {pipe, gain});
}
bool CVelk1394::GetPipeOutGain(int pipe, int32_t& gain) {
    return IndexedGet(wire::op::kGetPipeOutGain, {pipe}, wire::kWordParam2, gain);
}
bool CVelk1394::SetPipeOutMute(int pipe, int32_t mute) {
    return IndexedSet(wire::op::kSetPipeOutMute, {pipe, mute});
}
bool CVelk1394::GetPipeOutMute(int pipe, int32_t& mute) {
    return IndexedGet(wire::op::kGetPipeOutMute, {pipe}, wire::kWordParam2, mute);
}
bool CVelk1394::SetInputNominal(int input, int32_t level) {
    return IndexedSet(wire::op::kSetInputNominal, {input, level});
}
bool CVelk1394::GetInputNominal(int input, int32_t& level) {
    return IndexedGet(wire::op::kGetInputNominal, {input}, wire::kWordParam2, level);
}
bool CVelk1394::SetBusOutGain(int bus, int32_t gain) {
    return IndexedSet(wire::op::kSetBusOutGain, {bus, gain});
}
bool CVelk1394::GetBusOutGain(int bus, int32_t& gain) {
    return IndexedGet(wire::op::kGetBusOutGain, {bus}, wire::kWordParam2, gain);
}
bool CVelk1394::SetBusOutMute(int bus, int32_t mute) {
    return IndexedSet(wire::op::kSetBusOutMute, {bus, mute});
}
bool CVelk1394::GetBusOutMute(int bus, int32_t& mute) {
    return IndexedGet(wire::op::kGetBusOutMute, {bus}, wire::kWordParam2, mute);
}
bool CVelk1394::SetOutputNominal(int output, int32_t level) {
    return IndexedSet(wire::op::kSetOutputNominal, {output, level});
}
bool CVelk1394::GetOutputNominal(int output, int32_t& level) {
    return IndexedGet(wire::op::kGetOutputNominal, {output}, wire::kWordParam2, level);
}

// ---------------------------------------------------------------- clock and flags

// -1 in either parameter tells the driver to leave that one as it is.
bool CVelk1394::SetClock(int32_t source, int32_t rate) {
    return IndexedSet(wire::op::kSetClock, {source, rate, 0});
}

bool CVelk1394::GetClock(int32_t& source, int32_t& rate) {
    std::lock_guard lock(mutex);
    Prepare(wire::op::kGetClock);
    const bool ok = SendBlock(wire::op::kGetClock);
    source = ok ? wire::GetI32(block.data(), wire::kWordParam1 * 4) : -1;
    rate = ok ? wire::GetI32(block.data(), wire::kWordParam2 * 4) : -1;
    return ok;
}

// One wire command sets and clears: word 7 the bits to set, word 8 the bits
// to clear.
bool CVelk1394::SetFlags(uint32_t mask) {
    return IndexedSet(wire::op::kSetClearFlags, {int32_t(mask), 0});
}
bool CVelk1394::ClearFlags(uint32_t mask) {
    return IndexedSet(wire::op::kSetClearFlags, {0, int32_t(mask)});
}

bool CVelk1394::GetFlags(int32_t& flags) {
    std::lock_guard lock(mutex);
    Prepare(wire::op::kGetFlags);
    const bool ok = SendBlock(wire::op::kGetFlags);
    flags = ok ? wire::GetI32(block.data(), wire::kWordParam1 * 4) : -1;
    return ok;
}

// The driver's verdict on a buffer size is not looked at: the settings
// dialog reads the size back through GetDriverInfo.
void CVelk1394::SetBufferSize(int32_t samples) {
    std::lock_guard lock(mutex);
    std::array<uint8_t, wire::kControlBytes> record{};
    wire::PutWord(record.data(), wire::kControlWordZero, 0);
    wire::PutWord(record.data(), wire::kControlWordFunction, wire::kFunctionSetBufferSize);
    wire::PutWord(record.data(), wire::kControlWordArgument, uint32_t(samples));
    uint32_t returned = 0;
    if (handle)
        handle->IoControl(wire::kDriverControlCode, record.data(), uint32_t(record.size()),
                          record.data(), uint32_t(record.size()), returned);
}
