// The interface's level meters: a test signal on every input and a playback
// signal on every pipe, carried through the monitor mix, the pipe levels
// and the bus levels to the output meters, so the meters answer every
// fader, mute, solo and pan at the next poll.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/mixer.h"
#include "sim/models.h"

namespace coralsim {

// A signal level at or below this is silence.
inline constexpr double kSilenceDb = -127.0;
// Full scale of a meter value.
inline constexpr double kFullScale = 2147483647.0;
// Each poll a signal peaks somewhere between this fraction of its level and
// its level, so the meters never stand still.
inline constexpr double kMotionDepth = 0.1;

class Meters {
public:
    explicit Meters(const ModelTraits& traits);

    // Levels in dB full scale; below kSilenceDb is silence. Out-of-range
    // channels are ignored (false).
    bool SetInputSignal(int input, double db);
    bool SetPipeSignal(int pipe, double db);
    double InputSignal(int input) const { return inputDb[size_t(input)]; }
    double PipeSignal(int pipe) const { return pipeDb[size_t(pipe)]; }

    void SetClockPresent(uint32_t mask) { clockPresent = mask & wire::meters::kClockPresentMask; }
    uint32_t ClockPresent() const { return clockPresent; }

    // One poll: fills `values` with the output meters then the input
    // meters (traits.outputs + traits.inputs values) and returns the status word.
    uint32_t Poll(const Mixer& mixer, int32_t* values);

private:
    double Motion();
    double BusLevel(const Mixer& mixer, int bus, const std::vector<double>& inputs,
                    const std::vector<double>& playback) const;

    const ModelTraits& traits;
    std::vector<double> inputDb;
    std::vector<double> pipeDb;
    uint32_t clockPresent = 1u;  // the internal clock only
    uint32_t motionState = 0x2545F491u;
    uint32_t polls = 0;
};

// Amplitude factor of a pan position for the left (side 0) or right
// (side 1) bus of a pair: constant power, -3 dB at the centre.
double PanLaw(int32_t pan, int side);
// A linear gain word as an amplitude factor.
double GainFactor(int32_t gain);
// dB full scale to a meter amplitude (0 for silence).
double Amplitude(double db);

}  // namespace coralsim
