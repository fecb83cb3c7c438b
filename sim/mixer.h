// The mixer the interface holds in hardware: the monitor mix of every input
// into every output bus, pipe and bus levels and mutes, nominal levels, the
// clock and the flag word. It executes the mixer, clock and flag requests
// on a request block and answers with the result word.
#pragma once

#include <cstdint>
#include <vector>

#include "device/wire.h"
#include "sim/block.h"
#include "sim/models.h"

namespace coralsim {

struct MonitorCell {
    int32_t gain = 0;
    int32_t mute = 0;
    int32_t solo = 0;
    int32_t pan = wire::kPanCentre;
};

struct Strip {
    int32_t gain = wire::kUnityGain;
    int32_t mute = 0;
};

class Mixer {
public:
    explicit Mixer(const ModelTraits& traits);

    // Power-on state: each input monitored at unity on its own bus pair,
    // even inputs hard left and odd inputs hard right, every other send
    // closed; pipes and busses at unity, nothing muted or soloed; +4
    // everywhere; internal clock at 48 kHz; flag word 0.
    void Reset();

    // True when `op` is one of the requests this class executes.
    static bool Handles(const wire::Op& op);
    // Executes `op` on `block`; returns the result word.
    uint32_t Execute(const wire::Op& op, Block& block);

    int Inputs() const { return traits.inputs; }
    int Outputs() const { return traits.outputs; }
    const MonitorCell& Cell(int input, int bus) const { return cells[size_t(input * traits.outputs + bus)]; }
    const Strip& Pipe(int pipe) const { return pipes[size_t(pipe)]; }
    const Strip& Bus(int bus) const { return busses[size_t(bus)]; }
    int32_t InputNominal(int input) const { return inputNominal[size_t(input)]; }
    int32_t OutputNominal(int output) const { return outputNominal[size_t(output)]; }
    int32_t ClockSource() const { return clockSource; }
    int32_t SampleRate() const { return sampleRate; }
    uint32_t Flags() const { return flags; }

private:
    uint32_t ExecuteChannel(const wire::Op& op, Block& block);
    uint32_t SetClock(const Block& block);
    uint32_t GetClock(Block& block) const;
    uint32_t SetClearFlags(const Block& block);
    uint32_t GetFlags(Block& block) const;
    int32_t* Slot(int target, const Block& block, bool monitor);

    const ModelTraits& traits;
    std::vector<MonitorCell> cells;
    std::vector<Strip> pipes;
    std::vector<Strip> busses;
    std::vector<int32_t> inputNominal;
    std::vector<int32_t> outputNominal;
    int32_t clockSource = 0;
    int32_t sampleRate = 48000;
    uint32_t flags = 0;
};

}  // namespace coralsim
