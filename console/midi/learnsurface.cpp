/*
 * Binds learnt MIDI controls to address-space addresses of the mixer model. Incoming bytes pass
 * through the parser either to the learner, while waiting for MIDI, or to the reader, whose values
 * Apply writes to the model under the Remote origin. Model changes come back through Heard and
 * leave as feedback through Show. The quiet timer ends a learn when messages stop. Rebuild must
 * follow every change of bindings, so the reader's control indices and held stay aligned with
 * bindings.
 */
#include "console/midi/learnsurface.h"

#include <algorithm>

#include "console/midi/learntarget.h"
#include "console/midi/midivalues.h"
#include "console/mixer/gangrule.h"
#include "console/units/gainunits.h"

namespace midi {

using mixer::Cell;
using mixer::Param;

namespace {
bool IsGain(Param p) { return p == Param::MonitorGain || p == Param::PipeGain || p == Param::BusGain; }

double TravelOf(const Cell& cell, int32_t value) {
    if (IsGain(cell.param)) return TravelOfLinear(value);
    if (cell.param == Param::MonitorPan) return TravelOfPan(value);
    // Switches show full travel for any nonzero value.
    return value ? 1.0 : 0.0;
}

// Maps travel onto the gain scale from kMinValue to kMaxValue, the scale PartnerValue works in.
double FaderValue(double travel) { return gain::kMinValue + travel * (gain::kMaxValue - gain::kMinValue); }
}  // namespace

LearnSurface::LearnSurface(mixer::MixerModel& m, Transport& t, std::vector<Binding> b)
    : model(m), transport(t), bindings(std::move(b)) {
    quiet.setSingleShot(true);
    connect(&quiet, &QTimer::timeout, this, [this] { Finish(); });
    subscription = model.Subscribe([this](const mixer::Change& c) { Heard(c); });
    transport.SetHandlers({[this](const uint8_t* data, size_t size) { Receive(data, size); },
                           [this](bool connected) {
                               // A new or lost connection drops any half-parsed message; on
                               // connecting every bound control is sent its value.
                               parser.Reset();
                               if (connected) Resync();
                           }});
    Rebuild();
    Resync();
}

LearnSurface::~LearnSurface() { transport.SetHandlers({}); }

void LearnSurface::Rebuild() {
    std::vector<learn::Control> controls;
    for (const Binding& b : bindings) controls.push_back(b.control);
    reader.SetControls(std::move(controls));
    // held is cleared to the new size, so a removal also forgets which momentary notes are down.
    held.assign(bindings.size(), false);
}

void LearnSurface::BeginLearn(const std::string& address) {
    learner.Reset();
    quiet.stop();
    target = address;
    // An empty address means the desk must be touched first.
    state = address.empty() ? State::WaitingForDesk : State::WaitingForMidi;
    Tell();
}

void LearnSurface::CancelLearn() {
    quiet.stop();
    state = State::Idle;
    target.clear();
    Tell();
}

void LearnSurface::Remove(size_t index) {
    if (index >= bindings.size()) return;
    bindings.erase(bindings.begin() + long(index));
    Rebuild();
    Tell();
}

void LearnSurface::Receive(const uint8_t* data, size_t size) {
    parser.Feed(data, size, [&](const Message& m) {
        // While learning, messages go only to the learner and move nothing in the model.
        if (state == State::WaitingForMidi) return Learn(m);
        reader.Feed(m, [&](size_t index, const learn::Value& v) { Apply(bindings[index], v); });
    });
}

void LearnSurface::Learn(const Message& m) {
    if (learner.Feed(m)) return Finish();
    // Each message that leaves the control unknown restarts the quiet timer; its timeout lets
    // Finish decide from what was seen.
    quiet.start(kQuietMs);
}

void LearnSurface::Finish() {
    quiet.stop();
    if (state != State::WaitingForMidi) return;
    const auto control = learner.Finish();
    // With nothing usable the state stays WaitingForMidi.
    if (!control) return;  // nothing usable yet: still waiting
    // Every binding reading the same messages is dropped, so a control bound again replaces its
    // old binding.
    std::erase_if(bindings, [&](const Binding& b) { return b.control.SameSource(*control); });
    bindings.push_back({*control, target});
    Rebuild();
    state = State::Idle;
    target.clear();
    Tell();
    Resync();
}

int32_t LearnSurface::Current(const Cell& cell) {
    // The device is asked only for a cell the model lacks while online; otherwise the model's
    // value is used.
    return model.Known(cell) || !model.Online() ? model.Value(cell) : model.Read(cell);
}

void LearnSurface::Apply(const Binding& b, const learn::Value& v) {
    const auto cell = CellOfAddress(model.Model(), b.address);
    if (!cell || !model.Online()) return;
    // The index comes from pointer arithmetic, so b must be an element of bindings, as Receive
    // passes it.
    const size_t index = size_t(&b - bindings.data());
    using T = learn::Value::Type;
    // Writes are marked Remote, so Heard never takes them for a desk touch.
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Remote);
    if (mixer::IsSwitch(cell->param)) {
        int32_t on = Current(*cell) ? 1 : 0;
        const bool momentary = b.control.kind == learn::Kind::NoteMomentary;
        switch (v.type) {
            case T::Press:
                if (momentary) on = 1, held[index] = true;
                else on = !on;
                break;
            case T::Release:
                // A release matters only for a momentary note that is held; toggles ignore
                // releases.
                if (!momentary || !held[index]) return;
                held[index] = false;
                on = 0;
                break;
            case T::Absolute: on = v.absolute >= 0.5; break;
            case T::Steps: on = v.steps > 0; break;
        }
        model.Write(*cell, on);
        if (const auto partner = mixer::GangPartner(model, *cell)) model.Write(*partner, on);
        return;
    }
    // Presses and releases move no gain or pan.
    if (v.type == T::Press || v.type == T::Release) return;
    if (cell->param == Param::MonitorPan) {
        const int32_t pan = v.type == T::Absolute ? PanOfTravel(v.absolute) : PanAfterSteps(Current(*cell), v.steps);
        model.Write(*cell, pan);
        return;
    }
    const double before = TravelOfLinear(Current(*cell));
    // Steps move from the current travel: 0.5 and 3 steps give 0.53, clamped to 0..1.
    const double travel = v.type == T::Absolute ? v.absolute : std::clamp(before + v.steps * kTravelStep, 0.0, 1.0);
    const auto partner = mixer::GangPartner(model, *cell);
    model.Write(*cell, LinearOfTravel(travel));
    if (partner) {
        // The partner's new gain comes from its own value and the moved cell's old and new values
        // on the fader scale, then is turned back into travel.
        const double moved = gain::PartnerValue(FaderValue(TravelOfLinear(Current(*partner))), FaderValue(before),
                                                FaderValue(travel));
        model.Write(*partner, LinearOfTravel((moved - gain::kMinValue) / (gain::kMaxValue - gain::kMinValue)));
    }
}

void LearnSurface::Heard(const mixer::Change& change) {
    if (change.kind != mixer::Change::Kind::Cell) return;
    if (state == State::WaitingForDesk && change.origin == mixer::Origin::Desk) {
        // A ganged control moves its partner first: the control touched is
        // the last cell the desk changes in that turn of the event loop.
        touchedCell = change.cell;
        if (!touchPending) {
            touchPending = true;
            // A zero timer lets every desk change of this turn arrive first, so touchedCell holds
            // the last; touchPending keeps to one timer.
            QTimer::singleShot(0, this, [this] {
                touchPending = false;
                if (state != State::WaitingForDesk) return;
                target = AddressOfCell(touchedCell);
                state = State::WaitingForMidi;
                learner.Reset();
                Tell();
            });
        }
        return;
    }
    // Every binding of the changed cell gets feedback, including changes this surface wrote
    // itself.
    for (const Binding& b : bindings)
        if (CellOfAddress(model.Model(), b.address) == change.cell) Show(b, change.cell, change.value);
}

void LearnSurface::Show(const Binding& b, const Cell& cell, int32_t value) {
    for (const auto& bytes : learn::Feedback(b.control, TravelOf(cell, value))) transport.Send(bytes);
}

void LearnSurface::Resync() {
    for (const Binding& b : bindings)
        if (const auto cell = CellOfAddress(model.Model(), b.address)) Show(b, *cell, Current(*cell));
}

}  // namespace midi
