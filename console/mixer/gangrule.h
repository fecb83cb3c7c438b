// Which cell follows a change through a gang: the desk's rule, for callers
// that change cells without the controls (the remote control). Neighbouring
// inputs (0-1, 2-3, ...), the two pipes and the two busses of each pair are
// partners; their gain and mute follow each other while the pair's gang is
// engaged for the bus pair concerned, on a model with gang buttons. Pans and
// solos never follow.
#pragma once

#include <algorithm>
#include <optional>

#include "console/mixer/mixermodel.h"

namespace mixer {

// How many channels of each kind a model has: inputs, pipes and busses.
int ChannelCount(const ModelInfo& model, NameKind kind);

// The partner cell that a change of `cell` moves as well, or none.
std::optional<Cell> GangPartner(const MixerModel& model, const Cell& cell);

}  // namespace mixer
