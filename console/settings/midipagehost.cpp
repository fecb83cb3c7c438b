/*
 * Adapts midi::MidiControl to the page's IMidiHost, translating between its settings and the
 * page's strings and enums. MidiNow takes the live settings while MIDI runs and the saved ones
 * otherwise, with the bindings of the learn surface when one exists. ApplyMidi writes the chosen
 * settings before starting, and the learn calls do nothing without a learn surface.
 */
#include "console/settings/midipagehost.h"

#include "console/engine/engine.h"
#include "console/midi/midicontrol.h"

namespace settings {

MidiState MidiPageHost::MidiNow() {
    MidiState s;
    const midi::MidiSettings& kept = midi.Running() ? midi.Settings() : midi::ReadMidiSettings();
    s.mode = midi::ModeText(kept.mode);
    s.port = kept.port;
    s.api = midi::ApiText(kept.api);
    s.running = midi.Running();
    s.portName = QString::fromStdString(midi.PortName());
    std::vector<midi::Binding> bindings = kept.bindings;
    if (midi::LearnSurface* learn = midi.Learn()) {
        // A live learn surface's bindings replace the stored ones, so bindings learned since the
        // start are listed.
        bindings = learn->Bindings();
        switch (learn->LearnState()) {
            case midi::LearnSurface::State::Idle: s.learn = MidiState::Learn::Off; break;
            case midi::LearnSurface::State::WaitingForDesk: s.learn = MidiState::Learn::WaitingForDesk; break;
            case midi::LearnSurface::State::WaitingForMidi: s.learn = MidiState::Learn::WaitingForMidi; break;
        }
        s.learnAddress = QString::fromStdString(learn->LearnAddress());
    }
    for (const midi::Binding& b : bindings)
        s.bindings << QString::fromStdString(midi::learn::Text(b.control) + " -> " + b.address);
    return s;
}

bool MidiPageHost::ApplyMidi(const QString& mode, const QString& port, const QString& api, QString& error) {
    midi::MidiSettings s = midi::ReadMidiSettings();
    // While running, the bindings in use replace the file's, so ones learned since the last write
    // are kept by the write below.
    if (midi.Running()) s.bindings = midi.Settings().bindings;
    if (!midi::ParseMode(mode, s.mode) || !midi::ParseApi(api, s.api)) {
        error = QStringLiteral("Unknown surface or MIDI system.");
        return false;
    }
    s.port = port;
    midi::WriteMidiSettings(s);
    return midi.Start(engine, s, error);
}

void MidiPageHost::StartLearn() {
    if (midi.Learn()) midi.Learn()->BeginLearn();
}

void MidiPageHost::CancelLearn() {
    if (midi.Learn()) midi.Learn()->CancelLearn();
}

void MidiPageHost::RemoveBinding(int index) {
    if (midi.Learn() && index >= 0) midi.Learn()->Remove(size_t(index));
}

}  // namespace settings
