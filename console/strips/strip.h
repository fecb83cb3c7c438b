// A strip of the desk: one column of controls bound to the hardware. The
// input strips and the playback strips share this record: the fader
// readout, the gang of a stereo pair and the meter. The controls belong to
// the console window (their parent); a strip owns only its meter and its
// gang memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/controls/peakmeter.h"
#include "console/strips/consolenames.h"

class CBmpFader;
class CVelk1394;
class IConsoleHost;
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
    // record. Both are false on a strip without gang memory (the right
    // member of a pair); at most the memory's size is copied.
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
    CVelk1394* device = nullptr;
    std::unique_ptr<CPeakMeter> meter;  // parent is the window, owned by the strip
    std::vector<uint8_t> gangMemory;    // one byte per bus pair, 1 engaged; empty: none
    uint16_t channel = 0;

protected:
    // Stores the device, makes the gang memory (all engaged) when asked and
    // the fader readout under the strip's fader.
    bool CreateCommonControls(QWidget* owner, IConsoleHost& host, int x, CVelk1394* device,
                              bool withGangMemory);
    // The pair's gang button at the model's gang place, given to the strip's
    // fader and mute; it straddles this strip and its right neighbour.
    void CreateGangButton(QWidget* owner, IConsoleHost& host, int x);
    // Keeps the button's state for the bus pair being left, and shows the
    // state kept for `bus`.
    void KeepGangState();
    void ShowGangState(uint16_t bus);
};

// What the strips and the master section share besides CStrip.
namespace strips {

// Every channel label is 40 pixels wide, whatever the model.
inline constexpr int kLabelWidth = 40;

// Moves a control made at its model place into the column at x.
void ShiftInto(QWidget& control, int x);
// Gives a control the model's rectangle, moved right by x.
void Place(QWidget& control, const ModelRect& r, int x);

// A channel label at (left, top), the model's label height and colour;
// width 0 keeps the readout's own.
TAliasReadout* MakeChannelLabel(QWidget* owner, const ModelInfo& model, int left, int top,
                                int width);
// Runs the label dialog on the label's caption and shows the result; with
// `keepInStore` the label's name store takes it too.
void EditLabel(TAliasReadout& label, bool keepInStore);
// The name slot of channel `index` in a name table, or null past its end.
char* NameSlot(char (&table)[kNameSlots][kLabelBytes], uint16_t index);
// Shows and keeps `slot` (null: an empty caption and no store) in `label`.
void ShowNameSlot(TAliasReadout& label, char* slot);

// The gang memory's byte for the pair of `bus`, or null past its end.
uint8_t* GangByte(std::vector<uint8_t>& memory, uint16_t bus);
// The session exchange of a gang memory; `button` (may be null) is saved
// first for the bus pair of `bus`, and shows that pair's state after a load.
void SaveGangMemory(std::vector<uint8_t>& memory, const TGang* button, uint16_t bus,
                    uint8_t* destination, int count);
void LoadGangMemory(std::vector<uint8_t>& memory, TGang* button, uint16_t bus,
                    const uint8_t* source, int count);

}  // namespace strips
