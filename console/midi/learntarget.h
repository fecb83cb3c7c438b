// What a learnt MIDI control moves: an address of the console's OSC address
// space (1-based numbers as printed on the desk) that names one mixer cell,
// read here on its own:
//   /input/I/bus/B/fader|gain|pan|mute|solo   /pipe/P/gain|mute   /bus/B/gain|mute
// A gain goes over the fader's travel (fader and gain name the same cell).
// Plain C++.
#pragma once

#include <optional>
#include <string>

#include "console/mixer/mixermodel.h"

namespace midi {

std::optional<mixer::Cell> CellOfAddress(const ModelInfo& model, const std::string& address);
// The address of a cell ("fader" for a monitor gain).
std::string AddressOfCell(const mixer::Cell& cell);

}  // namespace midi
