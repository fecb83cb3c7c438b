// The bound controls: faders, mutes, solos and the pan knob of the strips
// and the master section, each tied to one kind of mixer parameter of the
// interface. They differ only in the request they make, so each is a
// control family (gain, mute, solo) joined with a cell: the indices that
// address the parameter and the two device operations that reach it.
//
// No binding looks at a request's success flag: a refused write leaves the
// control showing the user's choice, and a failed read shows what the
// device handed back.
#pragma once

#include <cstdint>

#include "console/controls/bmpfader.h"
#include "console/controls/bmpknob.h"
#include "console/controls/mute.h"
#include "console/controls/solo.h"
#include "device/velk1394.h"

namespace binding {

// A parameter of the monitor mix: the send of one input into one bus.
template <auto SetOp, auto GetOp>
struct MonitorCell {
    uint16_t inputIndex = 0;
    uint16_t busIndex = 0;  // follows the displayed bus
    void Send(CVelk1394& d, int32_t v) const { (d.*SetOp)(inputIndex, busIndex, v); }
    void Read(CVelk1394& d, int32_t& v) const { (d.*GetOp)(inputIndex, busIndex, v); }
};

// A parameter of one playback pipe. The bus the strip was switched to is
// kept beside the pipe; the hardware addresses the pipe alone.
template <auto SetOp, auto GetOp>
struct PipeCell {
    uint16_t pipeIndex = 0;
    uint16_t busIndex = 0;
    void Send(CVelk1394& d, int32_t v) const { (d.*SetOp)(pipeIndex, v); }
    void Read(CVelk1394& d, int32_t& v) const { (d.*GetOp)(pipeIndex, v); }
};

// A parameter of one output bus.
template <auto SetOp, auto GetOp>
struct BusCell {
    uint16_t busIndex = 0;
    void Send(CVelk1394& d, int32_t v) const { (d.*SetOp)(busIndex, v); }
    void Read(CVelk1394& d, int32_t& v) const { (d.*GetOp)(busIndex, v); }
};

// A control with no device yet reads 0 and sends nothing.
template <class Cell>
int32_t ReadCell(CVelk1394* device, const Cell& cell) {
    int32_t value = 0;
    if (device) cell.Read(*device, value);
    return value;
}

template <class Cell>
void SendCell(CVelk1394* device, const Cell& cell, int32_t value) {
    if (device) cell.Send(*device, value);
}

// The three control families, each overriding its own pair of binding
// operations. Mute and solo read any non-zero answer as on.
template <class Cell>
class TGainBinding : public CBmpFader, public Cell {
public:
    using CBmpFader::CBmpFader;
    void SetGainDriver(int32_t gain) override { SendCell<Cell>(device, *this, gain); }
    int32_t GetGainDriver() override { return ReadCell<Cell>(device, *this); }
};

template <class Cell>
class TMuteBinding : public TMute, public Cell {
public:
    using TMute::TMute;
    void SetMuteDriver(int32_t on) override { SendCell<Cell>(device, *this, on); }
    int32_t GetMuteDriver() override { return ReadCell<Cell>(device, *this) != 0 ? 1 : 0; }
};

template <class Cell>
class TSoloBinding : public TSolo, public Cell {
public:
    using TSolo::TSolo;
    void SetSoloDriver(int32_t on) override { SendCell<Cell>(device, *this, on); }
    int32_t GetSoloDriver() override { return ReadCell<Cell>(device, *this) != 0 ? 1 : 0; }
};

using MonitorGain = MonitorCell<&CVelk1394::SetMonitorGain, &CVelk1394::GetMonitorGain>;
using MonitorMute = MonitorCell<&CVelk1394::SetMonitorMute, &CVelk1394::GetMonitorMute>;
using MonitorSolo = MonitorCell<&CVelk1394::SetMonitorSolo, &CVelk1394::GetMonitorSolo>;
using PipeGain = PipeCell<&CVelk1394::SetPipeOutGain, &CVelk1394::GetPipeOutGain>;
using PipeMute = PipeCell<&CVelk1394::SetPipeOutMute, &CVelk1394::GetPipeOutMute>;
using BusGain = BusCell<&CVelk1394::SetBusOutGain, &CVelk1394::GetBusOutGain>;
using BusMute = BusCell<&CVelk1394::SetBusOutMute, &CVelk1394::GetBusOutMute>;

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
class TMonitorPan : public CBmpKnob {
public:
    using CBmpKnob::CBmpKnob;
    void SetPanDriver(int32_t pan) override;
    int32_t GetPanDriver() override;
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

// Gain and mute of output bus busIndex.
class TBusOutFader : public binding::TGainBinding<binding::BusGain> {
public:
    using TGainBinding::TGainBinding;
};

class TBusOutMute : public binding::TMuteBinding<binding::BusMute> {
public:
    // Made at top 316; the master section moves it to its place.
    TBusOutMute(QWidget* owner, IConsoleHost& host);
    // On a model whose master section shows one mute per bus pair, the
    // mute switches both busses of the pair.
    void SetMuteDriver(int32_t on) override;

private:
    bool pairMute;
};
