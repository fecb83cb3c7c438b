// The MIDI page over the engine's MIDI: what runs now, and what Apply
// starts, moves or stops (kept in Mixquill.conf for the next start).
#pragma once

#include "console/settings/midipage.h"

namespace engine {
class Engine;
}
namespace midi {
class MidiControl;
}

namespace settings {

class MidiPageHost : public IMidiHost {
public:
    MidiPageHost(engine::Engine& engine, midi::MidiControl& midi) : engine(engine), midi(midi) {}
    MidiState MidiNow() override;
    bool ApplyMidi(const QString& mode, const QString& port, const QString& api, QString& error) override;
    void StartLearn() override;
    void CancelLearn() override;
    void RemoveBinding(int index) override;

private:
    engine::Engine& engine;
    midi::MidiControl& midi;
};

}  // namespace settings
