// The bound controls: faders, mutes, solos and the pan knob of the strips
// and the master section, each a view of one kind of mixer parameter. They
// differ only in the cell they address, so each is a control family (gain,
// mute, solo) joined with a cell: the indices that address the parameter.
// Reads and writes go through the mixer model, which makes the request and
// tells every view of the cell what changed; a view follows a change made
// elsewhere without sending anything.
//
// No binding looks at a request's success flag: a refused write leaves the
// control showing the user's choice, and a failed read shows what the
// device handed back. A write the model does not send at all (the
// interface is offline) puts the control back to the value the model keeps.
#pragma once

#include <cstdint>

#include "console/controls/bmpfader.h"
#include "console/controls/bmpknob.h"
#include "console/controls/mute.h"
#include "console/controls/solo.h"
#include "console/mixer/gangrule.h"
#include "console/mixer/mixermodel.h"

namespace binding {

using mixer::Param;

// A parameter of the monitor mix: the send of one input into one bus.
template <Param P>
struct MonitorCell {
    uint16_t inputIndex = 0;
    uint16_t busIndex = 0;  // follows the displayed bus
    mixer::Cell Address() const { return {P, inputIndex, busIndex}; }
};

// A parameter of one playback pipe. The bus the strip was switched to is
// kept beside the pipe; the hardware addresses the pipe alone.
template <Param P>
struct PipeCell {
    uint16_t pipeIndex = 0;
    uint16_t busIndex = 0;
    mixer::Cell Address() const { return {P, pipeIndex, 0}; }
};

// A parameter of one output bus.
template <Param P>
struct BusCell {
    uint16_t busIndex = 0;
    mixer::Cell Address() const { return {P, busIndex, 0}; }
};

// What every view shares: the model it shows, and its subscription. A view
// with no model yet reads 0 and sends nothing. While the view itself reads
// or writes it does not hear its own change back.
class CellView {
public:
    // `address` gives the cell the view shows now; `show` puts a value on
    // screen without sending it.
    void Bind(mixer::MixerModel* model, std::function<mixer::Cell()> address,
              std::function<void(int32_t)> show);
    mixer::MixerModel* Mixer() const { return mixer; }
    // The cell shown now.
    mixer::Cell Shown() const { return address ? address() : mixer::Cell{}; }
    // Reads the shown cell again, so that a change made elsewhere shows;
    // not while the user has the control in hand (a drag, an open dialog).
    void RefreshShown();
    // The user has the control in hand: a read-back must not move it.
    bool Held() const { return InHand(); }
    // The model's gang moves this cell's partner along.
    bool Ganged(const mixer::Cell& cell) const {
        return mixer && mixer::GangPartner(*mixer, cell).has_value();
    }

protected:
    // The user is changing the control: a read-back must not move it.
    virtual bool InHand() const { return false; }

    int32_t ReadThrough(const mixer::Cell& cell);
    void WriteThrough(const mixer::Cell& cell, int32_t value);

private:
    mixer::MixerModel* mixer = nullptr;
    std::function<mixer::Cell()> address;
    std::function<void(int32_t)> show;
    mixer::Subscription subscription;
    bool own = false;
};

// The three control families, each overriding its own pair of binding
// operations. Mute and solo read any non-zero answer as on.
template <class Cell>
class TGainBinding : public CBmpFader, public Cell, public CellView {
public:
    using CBmpFader::CBmpFader;
    void Bind(mixer::MixerModel* model) {
        CellView::Bind(model, [this] { return this->Address(); },
                       [this](int32_t gain) { ShowGain(gain); });
    }
    void SetGainDriver(int32_t gain) override { WriteThrough(this->Address(), gain); }
    int32_t GetGainDriver() override { return ReadThrough(this->Address()); }
    // The model's gang rule, the one the remotes follow too.
    bool GangEngaged() const override { return Ganged(this->Address()); }

protected:
    bool InHand() const override { return Dragging() || DialogOpen(); }
};

template <class Cell>
class TMuteBinding : public TMute, public Cell, public CellView {
public:
    using TMute::TMute;
    void Bind(mixer::MixerModel* model) {
        CellView::Bind(model, [this] { return this->Address(); },
                       [this](int32_t on) { SetDown(on != 0); });
    }
    void SetMuteDriver(int32_t on) override { WriteThrough(this->Address(), on); }
    int32_t GetMuteDriver() override { return ReadThrough(this->Address()) != 0 ? 1 : 0; }
    bool GangEngaged() const override { return Ganged(this->Address()); }
};

template <class Cell>
class TSoloBinding : public TSolo, public Cell, public CellView {
public:
    using TSolo::TSolo;
    void Bind(mixer::MixerModel* model) {
        CellView::Bind(model, [this] { return this->Address(); },
                       [this](int32_t on) { SetDown(on != 0); });
    }
    void SetSoloDriver(int32_t on) override { WriteThrough(this->Address(), on); }
    int32_t GetSoloDriver() override { return ReadThrough(this->Address()) != 0 ? 1 : 0; }
};

using MonitorGain = MonitorCell<Param::MonitorGain>;
using MonitorMute = MonitorCell<Param::MonitorMute>;
using MonitorSolo = MonitorCell<Param::MonitorSolo>;
using PipeGain = PipeCell<Param::PipeGain>;
using PipeMute = PipeCell<Param::PipeMute>;
using BusGain = BusCell<Param::BusGain>;
using BusMute = BusCell<Param::BusMute>;

}  // namespace binding

// Gain of input inputIndex in the monitor mix of bus busIndex. Made with
// (owner, host, readout) at the model's fader place, like every fader.
class TMonitorFader : public binding::TGainBinding<binding::MonitorGain> {
public:
    using TGainBinding::TGainBinding;
};

class TMonitorMute : public binding::TMuteBinding<binding::MonitorMute> {
public:
    using TMuteBinding::TMuteBinding;
};

class TMonitorSolo : public binding::TSoloBinding<binding::MonitorSolo> {
public:
    using TSoloBinding::TSoloBinding;
};

// The pan of the same monitor-mix cell; the knob carries its own indices.
class TMonitorPan : public CBmpKnob, public binding::CellView {
public:
    using CBmpKnob::CBmpKnob;
    void Bind(mixer::MixerModel* model);
    void SetPanDriver(int32_t pan) override;
    int32_t GetPanDriver() override;

protected:
    bool InHand() const override { return Dragging(); }

private:
    mixer::Cell Address() const { return {mixer::Param::MonitorPan, inputIndex, busIndex}; }
};

// Gain and mute of playback pipe pipeIndex.
class TPipeOutFader : public binding::TGainBinding<binding::PipeGain> {
public:
    using TGainBinding::TGainBinding;
};

class TPipeOutMute : public binding::TMuteBinding<binding::PipeMute> {
public:
    using TMuteBinding::TMuteBinding;
};

// Gain and mute of output bus busIndex. On a model whose master section
// shows one mute per bus pair, the model mutes both busses of the pair.
class TBusOutFader : public binding::TGainBinding<binding::BusGain> {
public:
    using TGainBinding::TGainBinding;
};

class TBusOutMute : public binding::TMuteBinding<binding::BusMute> {
public:
    // Made at the bus mute's own top; the master section moves it to its place.
    TBusOutMute(QWidget* owner, IConsoleHost& host);
};
