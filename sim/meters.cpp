#include "sim/meters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace coralsim {

namespace {

// A few inputs carry signals at different levels out of the box, the rest
// are silent, like a desk with a handful of microphones plugged in; the
// first playback pair plays something quiet.
constexpr double kDefaultInputDb[] = {-12.0, -18.0, -6.0, -24.0};
constexpr double kDefaultPipeDb[] = {-20.0, -20.0};
constexpr double kSilent = -200.0;

// MIDI lamps blink now and then: a few polls of activity every so often.
constexpr uint32_t kMidiInPeriod = 37, kMidiOutPeriod = 53, kMidiBurst = 2;

int32_t ToMeter(double amplitude) {
    return int32_t(std::clamp(std::fabs(amplitude), 0.0, kFullScale));
}

}  // namespace

double PanLaw(int32_t pan, int side) {
    const double position = double(std::clamp(pan, wire::kPanLeft, wire::kPanRight)) /
                            double(wire::kPanRight);
    const double angle = position * std::numbers::pi / 2;
    return side == 0 ? std::cos(angle) : std::sin(angle);
}

double GainFactor(int32_t gain) { return double(gain) / double(wire::kUnityGain); }

double Amplitude(double db) {
    if (db <= kSilenceDb) return 0.0;
    return kFullScale * std::pow(10.0, db / 20.0);
}

Meters::Meters(const ModelTraits& modelTraits)
    : traits(modelTraits), inputDb(size_t(traits.inputs), kSilent), pipeDb(size_t(traits.outputs), kSilent) {
    for (size_t i = 0; i < std::size(kDefaultInputDb) && i < inputDb.size(); ++i)
        inputDb[i] = kDefaultInputDb[i];
    for (size_t i = 0; i < std::size(kDefaultPipeDb) && i < pipeDb.size(); ++i)
        pipeDb[i] = kDefaultPipeDb[i];
}

bool Meters::SetInputSignal(int input, double db) {
    if (input < 0 || input >= traits.inputs || std::isnan(db)) return false;
    inputDb[size_t(input)] = db <= kSilenceDb ? kSilent : std::min(db, 0.0);
    return true;
}

bool Meters::SetPipeSignal(int pipe, double db) {
    if (pipe < 0 || pipe >= traits.outputs || std::isnan(db)) return false;
    pipeDb[size_t(pipe)] = db <= kSilenceDb ? kSilent : std::min(db, 0.0);
    return true;
}

double Meters::Motion() {
    motionState ^= motionState << 13;
    motionState ^= motionState >> 17;
    motionState ^= motionState << 5;
    return 1.0 - kMotionDepth * (double(motionState) / 4294967296.0);
}

// The send of an input into a bus pair is the monitor cell of the pair's
// first bus, the one the console addresses: its gain, mute, solo and pan
// feed both busses, the pan splitting it between the two. Any solo in that
// column leaves only the soloed inputs on the pair.
double Meters::BusLevel(const Mixer& mixer, int bus, const std::vector<double>& inputs,
                        const std::vector<double>& playback) const {
    const int column = bus & ~1;
    const int side = bus & 1;
    bool anySolo = false;
    for (int input = 0; input < traits.inputs; ++input)
        anySolo = anySolo || mixer.Cell(input, column).solo != 0;
    double sum = 0.0;
    for (int input = 0; input < traits.inputs; ++input) {
        const MonitorCell& cell = mixer.Cell(input, column);
        if (cell.mute != 0 || (anySolo && cell.solo == 0)) continue;
        sum += inputs[size_t(input)] * GainFactor(cell.gain) * PanLaw(cell.pan, side);
    }
    const Strip& pipe = mixer.Pipe(bus);
    if (pipe.mute == 0) sum += playback[size_t(bus)] * GainFactor(pipe.gain);
    const Strip& out = mixer.Bus(bus);
    return out.mute != 0 ? 0.0 : sum * GainFactor(out.gain);
}

uint32_t Meters::Poll(const Mixer& mixer, int32_t* values) {
    std::vector<double> inputs(inputDb.size());
    std::vector<double> playback(pipeDb.size());
    for (size_t i = 0; i < inputs.size(); ++i) inputs[i] = Amplitude(inputDb[i]) * Motion();
    for (size_t i = 0; i < playback.size(); ++i) playback[i] = Amplitude(pipeDb[i]) * Motion();
    for (int bus = 0; bus < traits.outputs; ++bus)
        values[bus] = ToMeter(BusLevel(mixer, bus, inputs, playback));
    for (int input = 0; input < traits.inputs; ++input)
        values[traits.outputs + input] = ToMeter(inputs[size_t(input)]);
    uint32_t status = clockPresent;
    if (polls % kMidiInPeriod < kMidiBurst) status |= wire::meters::kMidiInBit;
    if ((polls + kMidiOutPeriod / 2) % kMidiOutPeriod < kMidiBurst) status |= wire::meters::kMidiOutBit;
    ++polls;
    return status;
}

}  // namespace coralsim
