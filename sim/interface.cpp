/*
 * Dispatches the io-controls of one simulated interface. Each public Interface method takes the
 * Impl mutex and forwards, so requests and test controls never overlap. Call traces the request,
 * applies the plug state and injected failures, and routes the block command code to Command and
 * the driver-control code to DriverControl. Command handles busy faults, then checks the envelope,
 * then Execute hands the block to the mixer, caps, meters or flash handler. The reply copies the
 * block back with its status and result words set. A successful flash erase or write starts a busy
 * window timed on the `now` clock.
 */
#include "sim/interface.h"

#include <algorithm>
#include <cstring>

#include "sim/envelope.h"
#include "sim/interface_impl.h"

namespace coralsim {

namespace {

bool Reply(const Block& block, uint32_t bytes, void* out, uint32_t outLength,
           uint32_t& bytesReturned) {
    // The copy is the smallest of what the operation fills, what the caller's buffer holds and
    // what the block holds, so a short output buffer gets a truncated reply rather than an
    // overrun.
    bytesReturned = std::min<uint32_t>({bytes, outLength, uint32_t(block.Size())});
    std::memcpy(out, block.Data(), bytesReturned);
    return true;
}

// A request the driver did not execute comes back as the reply header
// alone: the caller's block keeps its parameter and data words.
bool HeaderReply(Block& block, uint32_t status, uint32_t result, void* out, uint32_t outLength,
                 uint32_t& bytesReturned) {
    block.Set(wire::kWordStatus, status);
    block.Set(wire::kWordResult, result);
    return Reply(block, wire::kHeaderBytes, out, outLength, bytesReturned);
}

// Operations match on category and code alone.
bool Is(const wire::Op& a, const wire::Op& b) { return a.category == b.category && a.code == b.code; }

}  // namespace

Interface::Impl::Impl(Model model, std::string interfaceName, std::filesystem::path flashFile)
    : traits(Traits(model)),
      name(std::move(interfaceName)),
      flash(std::move(flashFile)),
      mixer(traits),
      meters(traits) {
    // Construction runs the same power-on as PowerCycle, so the first firmware versions come from
    // the flash just loaded.
    PowerOn();
}

void Interface::Impl::PowerOn() {
    mixer.Reset();
    firmwareVersion = flash.Word(wire::kFirmwareVersionAddress);
    firmwareVersion2 = flash.Word(wire::kFirmwareVersion2Address);
    // A default time_point is the clock's epoch, so any flash busy window ends at power-on.
    flashBusyUntil = {};
}

bool Interface::Impl::Call(uint32_t code, const void* in, uint32_t inLength, void* out,
                           uint32_t outLength, uint32_t& bytesReturned) {
    bytesReturned = 0;
    // Tracing comes first, so requests to an unplugged interface and injected failures are
    // recorded too.
    trace.Record(code, in, inLength);
    // An unplugged interface does not use up an injected failure, since the plug test
    // short-circuits the condition.
    if (!plugged || faults.TakeFailure()) return false;
    if (code == wire::kCommandCode) return Command(in, inLength, out, outLength, bytesReturned);
    if (code == wire::kDriverControlCode)
        return DriverControl(in, inLength, out, outLength, bytesReturned);
    return false;
}

bool Interface::Impl::Command(const void* in, uint32_t inLength, void* out, uint32_t outLength,
                              uint32_t& bytesReturned) {
    // Without room for the reply header the driver has nowhere to say
    // anything: the call itself fails.
    if (!out || outLength < wire::kHeaderBytes) return false;
    Block block(in, inLength, MeterReplyBytes());
    BusyKind kind;
    // Busy faults are taken before the envelope check, so even a malformed request is answered
    // busy while any are pending. Driver kind puts busy in the status word with an ok result;
    // Result kind gives an ok status and a busy result.
    if (faults.TakeBusy(kind)) {
        const bool driver = kind == BusyKind::Driver;
        return HeaderReply(block, driver ? wire::kStatusBusy : wire::kStatusOk,
                           driver ? wire::kResultOk : wire::kResultBusy, out, outLength,
                           bytesReturned);
    }
    const wire::Op* op = nullptr;
    // Every refusal reason gives the same invalid status and failed result; the Verdict itself is
    // not reported.
    if (CheckRequest(static_cast<const uint8_t*>(in), inLength, outLength, MeterReplyBytes(), op) !=
        Verdict::kAccepted)
        return HeaderReply(block, wire::kStatusInvalid, wire::kResultFailed, out, outLength,
                           bytesReturned);
    const uint32_t result = Execute(*op, block);
    block.Set(wire::kWordStatus, wire::kStatusOk);
    block.Set(wire::kWordResult, result);
    // The status is ok even when Execute failed; the result word alone carries the operation's
    // outcome.
    return Reply(block, ReplyBytes(*op, MeterReplyBytes()), out, outLength, bytesReturned);
}

uint32_t Interface::Impl::Execute(const wire::Op& op, Block& block) {
    if (Mixer::Handles(op)) return mixer.Execute(op, block);
    if (Is(op, wire::op::kGetHardwareCaps)) {
        const CapsRecord caps = BuildCaps(traits, firmwareVersion, firmwareVersion2);
        std::memcpy(block.Data() + wire::kCapsReplyOffset, caps.data(), caps.size());
        return wire::kResultOk;
    }
    if (Is(op, wire::op::kGetMeters)) {
        // The bytes between the header and the first meter value are cleared, so none of the
        // caller's input survives there in the reply.
        std::memset(block.Data() + wire::kHeaderBytes, 0, wire::meters::kValues - wire::kHeaderBytes);
        // One signed value per output, then per input, as Meters::Poll fills them; Poll's return
        // goes into the meter status word.
        std::vector<int32_t> values(size_t(traits.outputs + traits.inputs));
        wire::PutU32(block.Data(), wire::meters::kStatusWord, meters.Poll(mixer, values.data()));
        for (size_t i = 0; i < values.size(); ++i)
            wire::PutU32(block.Data(), wire::meters::kValues + 4 * i, uint32_t(values[i]));
        return wire::kResultOk;
    }
    return FlashRequest(op, block);
}

// While the flash is still erasing or programming it answers the ready
// query "not ready" and every other flash request "busy".
uint32_t Interface::Impl::FlashRequest(const wire::Op& op, Block& block) {
    // The ready query is answered during the busy window; every other flash request is refused
    // busy until it ends.
    if (Is(op, wire::op::kGetFlashReady)) return FlashBusy() ? wire::kResultNotReady : wire::kResultOk;
    if (FlashBusy()) return wire::kResultBusy;
    const uint32_t address = block.Word(wire::kWordParam1);
    const uint32_t count = block.Word(wire::kWordParam2);
    uint32_t words[wire::kFlashMaxWords] = {};
    if (Is(op, wire::op::kEraseFlash)) {
        const uint32_t result = flash.Erase(address);
        // The busy window starts only after success; a failed erase leaves the flash ready at
        // once.
        if (result == wire::kResultOk) StartFlashBusy();
        return result;
    }
    if (Is(op, wire::op::kReadFlash)) {
        const uint32_t result = flash.Read(address, count, words);
        for (uint32_t i = 0; result == wire::kResultOk && i < count; ++i)
            block.Set(wire::kWordData + i, words[i]);
        return result;
    }
    if (Is(op, wire::op::kWriteFlash)) {
        // The range is checked before the data words are copied from the block, so count never
        // exceeds the local buffer.
        if (!Flash::RangeValid(address, count)) return wire::kResultFailed;
        for (uint32_t i = 0; i < count; ++i) words[i] = block.Word(wire::kWordData + i);
        const uint32_t result = flash.Write(address, count, words);
        if (result == wire::kResultOk) StartFlashBusy();
        return result;
    }
    // A flash operation matched by none of the branches above fails.
    return wire::kResultFailed;
}

// The driver-control record: function 3 reports the driver information,
// function 9 takes a new buffer size. Anything the driver cannot use fails
// the call itself.
bool Interface::Impl::DriverControl(const void* in, uint32_t inLength, void* out,
                                    uint32_t outLength, uint32_t& bytesReturned) {
    // Both buffers must hold a whole control record.
    if (!in || !out || inLength < wire::kControlBytes || outLength < wire::kControlBytes) return false;
    Block record(in, inLength, wire::kControlBytes);
    // A nonzero value in the word that must be zero fails the call.
    if (record.Word(wire::kControlWordZero) != 0) return false;
    const uint32_t function = record.Word(wire::kControlWordFunction);
    if (function == wire::kFunctionDriverInfo) {
        const DriverInfoRecord info = BuildDriverInfo(bufferSize);
        std::memcpy(record.Data() + wire::kDriverInfoReplyOffset, info.data(), info.size());
    } else if (function == wire::kFunctionSetBufferSize) {
        // Read signed and stored only if ValidBufferSize accepts it; a refused value leaves the
        // buffer size unchanged and fails the call.
        const int32_t samples = record.Int(wire::kControlWordArgument);
        if (!ValidBufferSize(samples)) return false;
        bufferSize = uint32_t(samples);
    } else {
        return false;
    }
    // The reply is the whole record; for a buffer-size change it echoes the request.
    return Reply(record, wire::kControlBytes, out, outLength, bytesReturned);
}

// ---------------------------------------------------------------- Interface

Interface::Interface(Model model, std::string name, std::filesystem::path flashFile)
    : impl(std::make_unique<Impl>(model, std::move(name), std::move(flashFile))) {}

Interface::~Interface() = default;

const std::string& Interface::Name() const { return impl->name; }
Model Interface::GetModel() const { return impl->traits.model; }

bool Interface::IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                          uint32_t outLength, uint32_t& bytesReturned) {
    // The mutex is held for the whole call, so concurrent requests from any thread are served one
    // at a time.
    std::lock_guard lock(impl->mutex);
    return impl->Call(code, in, inLength, out, outLength, bytesReturned);
}

bool Interface::Plugged() const {
    std::lock_guard lock(impl->mutex);
    return impl->plugged;
}

void Interface::Unplug() {
    std::lock_guard lock(impl->mutex);
    impl->plugged = false;
}

void Interface::Replug() {
    std::lock_guard lock(impl->mutex);
    impl->plugged = true;
}

void Interface::PowerCycle() {
    std::lock_guard lock(impl->mutex);
    impl->PowerOn();
}

void Interface::InjectBusy(int count, BusyKind kind) {
    std::lock_guard lock(impl->mutex);
    impl->faults.InjectBusy(count, kind);
}

void Interface::InjectFailures(int count) {
    std::lock_guard lock(impl->mutex);
    impl->faults.InjectFailures(count);
}

void Interface::SetFlashDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(impl->mutex);
    // A negative delay clamps to zero; with zero, a busy window ends the instant it starts, so
    // erase and write never leave the flash busy.
    impl->flashDelay = std::max(delay, std::chrono::milliseconds(0));
}

void Interface::SetClockPresent(uint32_t mask) {
    std::lock_guard lock(impl->mutex);
    impl->meters.SetClockPresent(mask);
}

bool Interface::SetInputSignal(int input, double db) {
    std::lock_guard lock(impl->mutex);
    return impl->meters.SetInputSignal(input, db);
}

bool Interface::SetPipeSignal(int pipe, double db) {
    std::lock_guard lock(impl->mutex);
    return impl->meters.SetPipeSignal(pipe, db);
}

bool Interface::StartTrace(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(impl->mutex);
    return impl->trace.Start(file, error);
}

void Interface::StopTrace() {
    std::lock_guard lock(impl->mutex);
    impl->trace.Stop();
}

void Interface::SetTimeSource(TimeSource source) {
    std::lock_guard lock(impl->mutex);
    // An empty function is ignored and the current clock kept, so `now` is never empty.
    if (source) impl->now = std::move(source);
}

uint32_t Interface::FlashWord(uint32_t address) const {
    std::lock_guard lock(impl->mutex);
    return impl->flash.Word(address);
}

// No lock is taken: the flash path is set in Flash's constructor and nothing here changes it.
const std::filesystem::path& Interface::FlashFile() const { return impl->flash.File(); }

}  // namespace coralsim
