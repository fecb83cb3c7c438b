// A strip of the desk: one column of controls, views of the mixer model.
// The input strips and the playback strips share this record: the fader
// readout, the gang of a stereo pair and the meter. The controls belong to
// the console window (their parent); a strip owns only its meter and its
// subscription to the model, which keeps the names and the gang memories.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/controls/peakmeter.h"
#include "console/mixer/mixermodel.h"
#include "console/model/deskgeometry.h"

class CBmpFader;
class IConsoleHost;
class TAliasReadout;
class QWidget;
class TFaderReadout;
class TGang;
class TMute;
class TPanReadout;
struct ModelInfo;
struct ModelRect;

class CStrip {
public:
    virtual ~CStrip();

    // Shows the strip's controls for another output bus: they read the
    // hardware again; nothing is written.
    virtual void SetDisplayedBus(uint16_t bus) = 0;

    // The gang state of this pair for every bus pair, to and from a session
    // record, through the model. Both are false on a strip without gang
    // memory (the right member of a pair); at most the memory's size is
    // copied.
    bool SaveGangs(uint8_t* destination, int count);
    bool LoadGangs(const uint8_t* source, int count);

    // Makes `other` the gang partner of this strip's fader and mute; a strip
    // without a gang button of its own takes the other's. The console links
    // each pair both ways.
    void LinkPartner(CStrip& other);

    virtual CBmpFader* StripFader() const = 0;
    virtual TMute* StripMute() const = 0;

    TFaderReadout* faderReadout = nullptr;
    TPanReadout* panReadout = nullptr;
    TGang* gangButton = nullptr;  // the left strip of a pair only
    uint16_t displayedBus = 0;
    mixer::MixerModel* mixer = nullptr;
    std::unique_ptr<CPeakMeter> meter;  // parent is the window, owned by the strip
    uint16_t channel = 0;

protected:
    // Keeps the model and whose gang memory this strip shows, and makes the
    // fader readout under the strip's fader.
    bool CreateCommonControls(QWidget* owner, IConsoleHost& host, int x, mixer::MixerModel& model,
                              mixer::GangOwner gangOwner, int gangStrip);
    // The pair's gang button at the model's gang place, given to the strip's
    // fader and mute; it straddles this strip and its right neighbour. A
    // click keeps its state in the model for the displayed bus pair.
    void CreateGangButton(QWidget* owner, IConsoleHost& host, int x);
    // Shows the gang state the model keeps for the pair of `bus`.
    void ShowGangState(uint16_t bus);
    // What the strip follows in the model besides its controls' cells: its
    // gang state, and its label's name (`OnName`).
    void FollowModel();
    virtual void OnName(mixer::NameKind, int) {}

    mixer::GangOwner gangOwner = mixer::GangOwner::Input;
    int gangStrip = -1;  // -1: this strip keeps no gang memory
    mixer::Subscription subscription;
};

// What the strips and the master section share besides CStrip.
namespace strips {

using desk::kLabelWidth;

// Moves a control made at its model place into the column at x.
void ShiftInto(QWidget& control, int x);
// Gives a control the model's rectangle, moved right by x.
void Place(QWidget& control, const ModelRect& r, int x);

// A channel label at (left, top), the model's label height and colour;
// width 0 keeps the readout's own.
TAliasReadout* MakeChannelLabel(QWidget* owner, const ModelInfo& model, int left, int top,
                                int width);
// Runs the label dialog on the label's caption, shows the result and gives
// the name, as the label shows it, to the model.
void EditLabel(TAliasReadout& label, mixer::MixerModel& model, mixer::NameKind kind, int index);
// Shows the model's name of channel `index` (empty past the names kept).
void ShowName(TAliasReadout& label, const mixer::MixerModel& model, mixer::NameKind kind,
              int index);

}  // namespace strips
