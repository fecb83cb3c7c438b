/*
 * Finds the other half of a ganged stereo pair for a mixer cell. Channels pair as even and odd
 * neighbours (0 with 1, 2 with 3). The cell's parameter decides which gang owner, strip and bus
 * the gang state is looked up under, and which channel count bounds the pair.
 */
#include "console/mixer/gangrule.h"

namespace mixer {

// Negative counts become 0 and counts are capped at kMaxChannels; only Input reads
// inputStripCount, and every other kind reads busCount.
int ChannelCount(const ModelInfo& model, NameKind kind) {
    const int count = kind == NameKind::Input ? model.inputStripCount : model.busCount;
    // The playback strips show one pipe per output bus.
    return std::min(std::max(count, 0), kMaxChannels);
}

std::optional<Cell> GangPartner(const MixerModel& model, const Cell& cell) {
    const ModelInfo& info = model.Model();
    if (!info.HasGangButtons()) return std::nullopt;
    GangOwner owner = GangOwner::Input;
    NameKind kind = NameKind::Input;
    // Input gangs are kept per strip pair, so the strip index is the pair's even channel.
    int strip = cell.channel & ~1;
    int bus = cell.bus;
    switch (cell.param) {
        case Param::MonitorGain:
        case Param::MonitorMute:
            // A monitor cell on a bus past the bus count has no gang.
            if (cell.bus >= ChannelCount(info, NameKind::Bus)) return std::nullopt;
            break;
        case Param::PipeGain:
        case Param::PipeMute:
            owner = GangOwner::Playback;
            kind = NameKind::Pipe;
            strip = 0;
            bus = cell.channel;
            break;
        case Param::BusGain:
        case Param::BusMute:
            owner = GangOwner::Master;
            kind = NameKind::Bus;
            strip = 0;
            bus = cell.channel;
            break;
        default: return std::nullopt;
    }
    // XOR with 1 swaps the halves of the pair: 4 gives 5, and 5 gives 4.
    const int partner = cell.channel ^ 1;
    if (cell.channel >= ChannelCount(info, kind) || partner >= ChannelCount(info, kind))
        return std::nullopt;
    // The gang flag is looked up per bus pair, so buses 2 and 3 share index 1.
    if (!model.GangEngaged(owner, strip, bus / 2)) return std::nullopt;
    Cell other = cell;
    other.channel = uint16_t(partner);
    return other;
}

}  // namespace mixer
