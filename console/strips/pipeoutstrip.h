// A playback strip: gain and mute of one playback pipe, its channel label,
// the caption of the displayed pipe pair and, on the left strip, the gang
// button of the pair. The two strips follow the displayed bus pair: the
// left one controls pipe b, the right one pipe b + 1.
#pragma once

#include <cstdint>

#include "console/strips/strip.h"

class CBmpKnob;
class CPipeLabel;
class TPipeOutFader;
class TPipeOutMute;

class CPipeOutStrip : public CStrip {
public:
    // Makes the strip's controls at left edge x for `pipe`, binds them to
    // the model and reads their values from the hardware. A fixed strip
    // keeps its pipe on bus switches.
    bool CreateControls(QWidget* owner, IConsoleHost& host, mixer::MixerModel& model, int x,
                        bool fixedPipe, uint16_t pipe);
    void SetDisplayedBus(uint16_t bus) override;
    // The label's click: renames the pipe shown.
    void EditPipeName();

    CBmpFader* StripFader() const override;
    TMute* StripMute() const override;

    bool fixedPipe = false;
    TAliasReadout* label = nullptr;
    TPipeOutFader* fader = nullptr;
    TPipeOutMute* mute = nullptr;
    CBmpKnob* panKnob = nullptr;  // none on either model's desk
    CPipeLabel* pairLabel = nullptr;

protected:
    void OnName(mixer::NameKind kind, int index) override;
};
