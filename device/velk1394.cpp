// CVelk1394: construction, open/close, the retrying transport and the
// records the interface describes itself with.
#include "device/velk1394.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The driver's busy convention: try again a little later, a bounded number
// of times; a request that stays busy costs about a second.
constexpr int kMaxAttempts = 10;
constexpr std::chrono::milliseconds kBusyDelay{100};

bool IsBusy(const uint8_t* reply) {
    return wire::GetWord(reply, wire::kWordStatus) == wire::kStatusBusy ||
           (wire::GetWord(reply, wire::kWordStatus) == wire::kStatusOk &&
            wire::GetWord(reply, wire::kWordResult) == wire::kResultBusy);
}

void CopyText(char* target, size_t size, const char* text) {
    std::strncpy(target, text, size - 1);
    target[size - 1] = '\0';
}

}  // namespace

CVelk1394::CVelk1394(driver::Link& link, const std::string& path, driver::InterfaceSet* set,
                     int memberIndex)
    : link(link) {
    // The set and member index identify the interface to the enumeration
    // only; the path is all that is needed to reach it.
    (void)set;
    (void)memberIndex;
    wire::PutWord(block.data(), wire::kWordReserved, 0);
    if (path.size() >= sizeof devicePath) {
        // Longer than the driver's path limit: it could never be opened, and
        // a cut path might name another interface.
        Fail("Could not create file handle");
        return;
    }
    CopyText(devicePath, sizeof devicePath, path.c_str());
    Open();
    if (!valid) return;
    if (!ReadCaps()) {
        Fail("Could not get hardware capabilities");
    } else if (!MeterCountsValid()) {
        Fail("Invalid meter count in hardware capabilities");
    } else {
        meterBufferLength = uint32_t(wire::MeterReplyBytes(OutputMeterCount(), InputMeterCount()));
        meterBuffer.assign(meterBufferLength, 0);
        driverInfo.fill(0);
        if (!GetDriverInfo()) Fail("Could not get driver info struct");
    }
    // Closed whether it worked or not: a failed device must not keep the
    // driver's handle until it is destroyed.
    Close();
}

CVelk1394::~CVelk1394() { Close(); }

void CVelk1394::Fail(const char* text) {
    valid = 0;
    CopyText(errorText, sizeof errorText, text);
}

void CVelk1394::Open() {
    std::lock_guard lock(mutex);
    if (openCount != 0) return;
    std::shared_ptr<driver::Handle> opened = link.Open(devicePath);
    if (!opened) {
        Fail("Could not create file handle");
        return;
    }
    std::lock_guard handleLock(handleMutex);
    handle = std::move(opened);
    openCount = 1;
}

void CVelk1394::Close() {
    std::lock_guard lock(mutex);
    if (openCount == 0) return;
    --openCount;
    std::shared_ptr<driver::Handle> closing;
    {
        std::lock_guard handleLock(handleMutex);
        closing.swap(handle);
    }
    // `closing` goes here, outside the handle lock: the last owner closes it.
}

std::shared_ptr<driver::Handle> CVelk1394::CurrentHandle() {
    std::lock_guard handleLock(handleMutex);
    return handle;
}

bool CVelk1394::SendCommand(uint32_t code, const void* in, uint32_t inLength, void* out,
                            uint32_t outLength) {
    const auto failed = [this] {
        failedRequests.fetch_add(1, std::memory_order_relaxed);
        return false;
    };
    // The busy test reads the reply envelope; a shorter output has none.
    if (outLength < wire::kHeaderBytes) return failed();
    const auto* reply = static_cast<const uint8_t*>(out);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        bytesReturned = 0;
        if (!handle || !handle->IoControl(code, in, inLength, out, outLength, bytesReturned))
            return failed();
        if (!IsBusy(reply)) {
            return (wire::GetWord(reply, wire::kWordStatus) == wire::kStatusOk &&
                    wire::GetWord(reply, wire::kWordResult) == wire::kResultOk) ||
                   failed();
        }
        std::this_thread::sleep_for(kBusyDelay);
    }
    return failed();
}

void CVelk1394::Prepare(const wire::Op& op) {
    wire::PutWord(block.data(), wire::kWordSize, op.sizeWord);
    wire::PutWord(block.data(), wire::kWordCategory, op.category);
    wire::PutWord(block.data(), wire::kWordCode, op.code);
}

bool CVelk1394::SendBlock(const wire::Op& op) {
    return SendCommand(wire::kCommandCode, block.data(), op.sent, block.data(), op.out);
}

// ---------------------------------------------------------------- records

bool CVelk1394::ReadCaps() {
    std::lock_guard lock(mutex);
    caps.fill(0);
    Prepare(wire::op::kGetHardwareCaps);
    // One plain call: the capabilities are answered even by a driver that
    // reports busy for everything else, so neither status word is looked at.
    bytesReturned = 0;
    if (!handle || !handle->IoControl(wire::kCommandCode, block.data(), wire::op::kGetHardwareCaps.sent,
                                      block.data(), wire::op::kGetHardwareCaps.out, bytesReturned))
        return false;
    std::copy_n(block.begin() + wire::kCapsReplyOffset, wire::kCapsBytes, caps.begin());
    // The name is zero-terminated in the record; a record without the zero
    // still gives a terminated name of at most 31 characters.
    std::memcpy(modelName, &caps[wire::caps::kModelName], sizeof modelName - 1);
    modelName[sizeof modelName - 1] = '\0';
    return true;
}

bool CVelk1394::MeterCountsValid() const {
    return uint64_t(OutputMeterCount()) + InputMeterCount() <= wire::kMaxMeterValues;
}

uint32_t CVelk1394::VendorWord() const { return wire::GetU32(caps.data(), wire::caps::kVendorWord); }
uint32_t CVelk1394::ModelCode() const { return wire::GetU32(caps.data(), wire::caps::kModelCode); }
const char* CVelk1394::ModelName() const { return modelName; }
uint32_t CVelk1394::ClockSources() const {
    return wire::GetU32(caps.data(), wire::caps::kClockSources);
}
uint32_t CVelk1394::PipeCount() const { return wire::GetU32(caps.data(), wire::caps::kPipeCount); }
uint32_t CVelk1394::OutputMeterCount() const {
    return wire::GetU32(caps.data(), wire::caps::kOutputMeterCount);
}
uint32_t CVelk1394::InputMeterCount() const {
    return wire::GetU32(caps.data(), wire::caps::kInputMeterCount);
}
uint32_t CVelk1394::FirmwareVersion() const {
    return wire::GetU32(caps.data(), wire::caps::kFirmwareVersion);
}
uint32_t CVelk1394::FirmwareVersion2() const {
    return wire::GetU32(caps.data(), wire::caps::kFirmwareVersion2);
}

uint32_t CVelk1394::DriverVersion() const {
    return wire::GetU32(driverInfo.data(), wire::driverinfo::kDriverVersion);
}
uint32_t CVelk1394::MinBufferSize() const {
    return wire::GetU32(driverInfo.data(), wire::driverinfo::kMinBufferSize);
}
uint32_t CVelk1394::MaxBufferSize() const {
    return wire::GetU32(driverInfo.data(), wire::driverinfo::kMaxBufferSize);
}
uint32_t CVelk1394::BufferSize() const {
    return wire::GetU32(driverInfo.data(), wire::driverinfo::kBufferSize);
}

// Without the device mutex: the record is its own, and a settings dialog
// opening must not wait behind a request that is retrying a busy driver.
bool CVelk1394::GetDriverInfo() {
    std::shared_ptr<driver::Handle> current = CurrentHandle();
    if (!current) return false;
    std::array<uint8_t, wire::kControlBytes> record{};
    wire::PutWord(record.data(), wire::kControlWordZero, 0);
    wire::PutWord(record.data(), wire::kControlWordFunction, wire::kFunctionDriverInfo);
    uint32_t returned = 0;
    if (!current->IoControl(wire::kDriverControlCode, record.data(), uint32_t(record.size()),
                            record.data(), uint32_t(record.size()), returned))
        return false;
    std::copy_n(record.begin() + wire::kDriverInfoReplyOffset, wire::kDriverInfoBytes,
                driverInfo.begin());
    return true;
}

const uint8_t* CVelk1394::GetMeters() {
    std::lock_guard lock(mutex);
    Prepare(wire::op::kGetMeters);
    const bool ok = SendCommand(wire::kCommandCode, block.data(), wire::op::kGetMeters.sent,
                                meterBuffer.data(), meterBufferLength);
    return ok ? meterBuffer.data() : nullptr;
}
