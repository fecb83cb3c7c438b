// MIDI learn as a face of the engine, for any controller: bindings of MIDI
// controls to addresses of the OSC address space, their values applied to
// the model (a gang moves its partner, as over OSC), and every change of a
// bound cell, from any origin, shown back on the control (LED rings, motor
// faders, lit buttons).
//
// Learning: BeginLearn(address) waits for a MIDI control to be moved;
// BeginLearn() first waits for a control of the desk to be touched (the
// last cell the desk changes in that turn of the event loop: a gang moves
// the partner first), then for the MIDI control. The control is
// told from its messages (learn.h): at once for a note or an NRPN, after a
// few messages or kQuietMs of quiet for a controller. A control bound again
// replaces its old binding.
//
// QtCore (a timer) on the engine's thread; no widgets.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "console/midi/learn.h"
#include "console/midi/midiwire.h"
#include "console/midi/transport.h"
#include "console/mixer/mixermodel.h"

namespace midi {

struct Binding {
    learn::Control control;
    std::string address;
    bool operator==(const Binding&) const = default;
};

class LearnSurface : public QObject {
public:
    static constexpr int kQuietMs = 300;
    // What one step of a relative control moves a gain, of the travel.
    static constexpr double kTravelStep = 0.01;
    enum class State : uint8_t { Idle, WaitingForDesk, WaitingForMidi };

    LearnSurface(mixer::MixerModel& model, Transport& transport, std::vector<Binding> bindings = {});
    ~LearnSurface() override;

    void BeginLearn(const std::string& address = {});
    void CancelLearn();
    State LearnState() const { return state; }
    // The address being learnt (empty while waiting for the desk).
    const std::string& LearnAddress() const { return target; }

    const std::vector<Binding>& Bindings() const { return bindings; }
    void Remove(size_t index);
    // Called after every change of the bindings (learnt or removed) and of
    // the learn state.
    std::function<void()> changed;

    // Sends every bound control its value.
    void Resync();

private:
    void Receive(const uint8_t* data, size_t size);
    void Learn(const Message& m);
    void Finish();
    void Apply(const Binding& b, const learn::Value& v);
    void Heard(const mixer::Change& change);
    void Show(const Binding& b, const mixer::Cell& cell, int32_t value);
    int32_t Current(const mixer::Cell& cell);
    void Rebuild();
    void Tell() {
        if (changed) changed();
    }

    mixer::MixerModel& model;
    Transport& transport;
    mixer::Subscription subscription;
    Parser parser;
    learn::Reader reader;
    learn::Learner learner;
    std::vector<Binding> bindings;
    std::vector<bool> held;  // momentary notes down
    State state = State::Idle;
    std::string target;
    mixer::Cell touchedCell{};
    bool touchPending = false;
    QTimer quiet;
};

}  // namespace midi
