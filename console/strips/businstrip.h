// An input strip: the send of one hardware input into the displayed output
// bus (gain, pan, mute, solo), the input's peak meter, its channel label
// and, on the left strip of each input pair, the pair's gang button.
#pragma once

#include <cstdint>

#include "console/strips/strip.h"

class TMonitorFader;
class TMonitorMute;
class TMonitorPan;
class TMonitorSolo;

class CBusInStrip : public CStrip {
public:
    // Makes the strip's controls at left edge x, binds them to the model
    // and reads their values from the hardware; the bus index is 0 until the
    // first bus switch.
    bool CreateControls(QWidget* owner, IConsoleHost& host, mixer::MixerModel& model, int x,
                        uint16_t input);
    void SetDisplayedBus(uint16_t bus) override;

    // The input's name, kept by the model and shown by the label.
    void GetName(char* buffer) const;  // at least 22 bytes
    void SetName(const char* text);
    // The label's click: the label dialog renames the input.
    void EditInputName();

    CBmpFader* StripFader() const override;
    TMute* StripMute() const override;

    TAliasReadout* label = nullptr;
    TMonitorFader* fader = nullptr;
    TMonitorMute* mute = nullptr;
    TMonitorSolo* solo = nullptr;
    TMonitorPan* panKnob = nullptr;

protected:
    void OnName(mixer::NameKind kind, int index) override;
};
