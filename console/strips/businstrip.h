// An input strip: the send of one hardware input into the displayed output
// bus (gain, pan, mute, solo), the input's peak meter, its channel label
// and, on the left strip of each input pair, the pair's gang button.
#pragma once

#include <cstdint>

#include "console/strips/consolenames.h"
#include "console/strips/strip.h"

class TMonitorFader;
class TMonitorMute;
class TMonitorPan;
class TMonitorSolo;

class CBusInStrip : public CStrip {
public:
    // Makes and binds the strip's controls at left edge x and reads their
    // values from the hardware; the bus index is 0 until the first bus
    // switch. `caps` is not used by an input strip.
    bool CreateControls(QWidget* owner, IConsoleHost& host, ConsoleNames& names, int x,
                        CVelk1394* device, uint16_t input, const uint8_t* caps);
    void SetDisplayedBus(uint16_t bus) override;

    // The input's name lives in its label alone.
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
};
