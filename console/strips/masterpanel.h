// The master section: gain, mute, meter and name of the two output busses
// of the displayed bus pair, the gang button that links them and the
// caption of the pair. On a model that mutes busses by pairs it shows one
// fader, mute and name for the pair, and no gang.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/controls/peakmeter.h"
#include "console/mixer/mixermodel.h"

class CBusLabel;
class IConsoleHost;
class QWidget;
class TAliasReadout;
class TBusOutFader;
class TBusOutMute;
class TFaderReadout;
class TGang;
struct ModelInfo;

class CMasterPanel {
public:
    // Builds the section with its left edge at x, binds it to the model and
    // reads the values of busses 0 and 1.
    CMasterPanel(int x, QWidget* owner, IConsoleHost& host, mixer::MixerModel& model);
    ~CMasterPanel();
    CMasterPanel(const CMasterPanel&) = delete;
    CMasterPanel& operator=(const CMasterPanel&) = delete;

    // Shows busses bus and bus + 1: the controls read the hardware again;
    // nothing is written.
    void SetDisplayedBus(uint16_t bus);
    // The gang state of the two busses for every bus pair, to and from a
    // session record, through the model; at most the memory's size is
    // copied. A load shows the state at once; the bus switch that follows it
    // reads the rest.
    bool SaveGangs(uint8_t* destination, int count);
    bool LoadGangs(const uint8_t* source, int count);
    // A label's click: renames the bus shown.
    void EditBusName(TAliasReadout* label);

    // Two busses shown; false on a model that mutes by pairs.
    bool TwoBusses() const { return faders[1] != nullptr; }

    int x;
    TFaderReadout* faderReadouts[2] = {};
    TBusOutMute* mutes[2] = {};
    std::unique_ptr<CPeakMeter> meters[2];
    TGang* gangButton = nullptr;
    uint16_t displayedBus = 0;
    TAliasReadout* labels[2] = {};
    CBusLabel* busLabel = nullptr;
    TBusOutFader* faders[2] = {};
    mixer::MixerModel& mixerModel;

private:
    void CreateBusLabel(QWidget* owner, IConsoleHost& host);
    // The fader, mute and label of bus `side` (0 left, 1 right).
    void CreateBus(QWidget* owner, IConsoleHost& host, int side);
    void FollowModel();
    void LinkGang(QWidget* owner, IConsoleHost& host);
    void CreateMeters(QWidget* owner, const ModelInfo& model);
    // The bus of the left fader: the pair whose gang state the button shows.
    uint16_t ShownBus() const;

    mixer::Subscription subscription;
};
