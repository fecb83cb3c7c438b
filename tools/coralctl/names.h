// The names coralctl shows and accepts for the interface's coded values:
// nominal levels, flag bits and the levels of a pan knob. The values
// themselves come from the wire definitions.
#pragma once

#include <cstdint>
#include <string_view>

#include "device/wire.h"

namespace coralctl {

struct NominalName {
    int32_t level;
    const char* text;          // as typed and shown: "+4"
    const char* textWithUnit;  // also accepted: "+4dBu"
};
// An output reports "-10" as -2 although it is set with 2; both read back
// as "-10".
inline constexpr NominalName kNominalNames[] = {
    {wire::kNominalPlus4, "+4", "+4dBu"},
    {wire::kNominalMinus10, "-10", "-10dBV"},
    {wire::kOutputNominalMinus10Readback, "-10", "-10dBV"},
};

struct FlagName {
    uint32_t bit;
    const char* name;
};
inline constexpr FlagName kFlagNames[] = {
    {wire::kFlagApplied, "applied"},
    {wire::kFlagProfessional, "professional"},
};

inline const FlagName* FindFlag(std::string_view name) {
    for (const FlagName& f : kFlagNames)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace coralctl
