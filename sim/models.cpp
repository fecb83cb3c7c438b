#include "sim/models.h"

#include <cstring>

namespace coralsim {

namespace {

constexpr uint32_t Bit(int source) { return 1u << source; }
// Source indices as the clock-source mask numbers them.
constexpr int kInternal = 0, k1394 = 1, kWord = 2, kSpdif = 3, kAdat = 4;

// The CB8 has a digital pair (S/PDIF in and out) beside its eight analog
// channels; the CB12 has twelve analog channels and no S/PDIF input, so it
// can lock to word clock and ADAT sync only.
constexpr ModelTraits kTraits[] = {
    {Model::CB8, wire::kModelCodeCB8, wire::kModelNameCB8, "cb8", 10, 10,
     Bit(kInternal) | Bit(k1394) | Bit(kWord) | Bit(kSpdif) | Bit(kAdat)},
    {Model::CB12, wire::kModelCodeCB12, wire::kModelNameCB12, "cb12", 12, 12,
     Bit(kInternal) | Bit(k1394) | Bit(kWord) | Bit(kAdat)},
};

}  // namespace

const ModelTraits& Traits(Model model) {
    for (const ModelTraits& traits : kTraits)
        if (traits.model == model) return traits;
    return kTraits[0];
}

bool ModelFromShortName(const std::string& shortName, Model& model) {
    for (const ModelTraits& traits : kTraits) {
        if (shortName == traits.shortName) {
            model = traits.model;
            return true;
        }
    }
    return false;
}

CapsRecord BuildCaps(const ModelTraits& traits, uint32_t firmwareVersion, uint32_t firmwareVersion2) {
    CapsRecord caps{};
    wire::PutU32(caps.data(), wire::caps::kVendorWord, wire::MakeVendorWord(wire::kVendorId));
    wire::PutU32(caps.data(), wire::caps::kModelCode, traits.code);
    std::strncpy(reinterpret_cast<char*>(caps.data() + wire::caps::kModelName), traits.name,
                 wire::caps::kModelNameBytes - 1);
    wire::PutU32(caps.data(), wire::caps::kClockSources, traits.clockSources);
    wire::PutU32(caps.data(), wire::caps::kPipeCount, uint32_t(traits.outputs));
    wire::PutU32(caps.data(), wire::caps::kOutputMeterCount, uint32_t(traits.outputs));
    wire::PutU32(caps.data(), wire::caps::kInputMeterCount, uint32_t(traits.inputs));
    wire::PutU32(caps.data(), wire::caps::kFirmwareVersion, firmwareVersion);
    wire::PutU32(caps.data(), wire::caps::kFirmwareVersion2, firmwareVersion2);
    return caps;
}

DriverInfoRecord BuildDriverInfo(uint32_t bufferSize) {
    DriverInfoRecord info{};
    wire::PutU32(info.data(), wire::driverinfo::kDriverVersion, kDriverVersion);
    wire::PutU32(info.data(), wire::driverinfo::kMinBufferSize, kMinBufferSize);
    wire::PutU32(info.data(), wire::driverinfo::kMaxBufferSize, kMaxBufferSize);
    wire::PutU32(info.data(), wire::driverinfo::kBufferSize, bufferSize);
    return info;
}

}  // namespace coralsim
