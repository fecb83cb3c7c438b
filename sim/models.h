// What distinguishes the two CoralBeam models: channel counts, the clock
// sources the hardware can lock to, and the records it describes itself with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/wire.h"
#include "sim/interface.h"

namespace coralsim {

struct ModelTraits {
    Model model;
    uint32_t code;
    const char* name;       // model name of the capabilities record
    const char* shortName;  // "cb8" / "cb12": command lines and interface names
    int inputs;             // analog inputs first, then digital
    int outputs;            // output busses = playback pipes = outputs
    uint32_t clockSources;  // bit j: source j selectable
};

const ModelTraits& Traits(Model model);
// The model whose short name is `shortName`; false when there is none.
bool ModelFromShortName(const std::string& shortName, Model& model);

// The driver's fixed figures.
inline constexpr uint32_t kDriverVersion = wire::MakeVersion(2, 1, 4);
inline constexpr uint32_t kMinBufferSize = 64;
inline constexpr uint32_t kMaxBufferSize = 2048;
inline constexpr uint32_t kDefaultBufferSize = 256;
static_assert(kMinBufferSize % wire::kBufferSizeStep == 0 &&
              kMaxBufferSize % wire::kBufferSizeStep == 0 &&
              kDefaultBufferSize % wire::kBufferSizeStep == 0);

using CapsRecord = std::array<uint8_t, wire::kCapsBytes>;
using DriverInfoRecord = std::array<uint8_t, wire::kDriverInfoBytes>;

CapsRecord BuildCaps(const ModelTraits& traits, uint32_t firmwareVersion, uint32_t firmwareVersion2);
DriverInfoRecord BuildDriverInfo(uint32_t bufferSize);

inline bool ValidBufferSize(int64_t samples) {
    return samples >= kMinBufferSize && samples <= kMaxBufferSize &&
           samples % wire::kBufferSizeStep == 0;
}

}  // namespace coralsim
