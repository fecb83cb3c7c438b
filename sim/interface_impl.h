// The inside of one simulated interface, shared by the request dispatch
// (interface.cpp) and the state report (state_json.cpp).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "sim/faults.h"
#include "sim/flash.h"
#include "sim/interface.h"
#include "sim/meters.h"
#include "sim/mixer.h"
#include "sim/models.h"

namespace coralsim {

struct Interface::Impl {
    Impl(Model model, std::string interfaceName, std::filesystem::path flashFile);

    // Off and on: mixer defaults, firmware versions read from flash.
    void PowerOn();
    bool Call(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
              uint32_t& bytesReturned);
    bool FlashBusy() const { return now() < flashBusyUntil; }
    uint32_t MeterReplyBytes() const {
        return uint32_t(wire::MeterReplyBytes(uint32_t(traits.outputs), uint32_t(traits.inputs)));
    }

    mutable std::mutex mutex;
    const ModelTraits& traits;
    const std::string name;
    Flash flash;
    Mixer mixer;
    Meters meters;
    Faults faults;
    Trace trace;
    bool plugged = true;
    uint32_t firmwareVersion = 0;
    uint32_t firmwareVersion2 = 0;
    uint32_t bufferSize = kDefaultBufferSize;  // the driver's: kept across power cycles
    std::chrono::milliseconds flashDelay{0};
    std::chrono::steady_clock::time_point flashBusyUntil{};
    TimeSource now = [] { return std::chrono::steady_clock::now(); };

private:
    bool Command(const void* in, uint32_t inLength, void* out, uint32_t outLength,
                 uint32_t& bytesReturned);
    bool DriverControl(const void* in, uint32_t inLength, void* out, uint32_t outLength,
                       uint32_t& bytesReturned);
    uint32_t Execute(const wire::Op& op, Block& block);
    uint32_t FlashRequest(const wire::Op& op, Block& block);
    void StartFlashBusy() { flashBusyUntil = now() + flashDelay; }
};

}  // namespace coralsim
