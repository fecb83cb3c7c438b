/*
 * Builds the master section and keeps it in step with the mixer model. The constructor makes the
 * caption and bus 0's fader, mute and label. It makes bus 1's as well when the model does not mute
 * busses by pairs, and the gang button that links the two when both exist and the model has gang
 * buttons. It then makes two meters and subscribes to the model. SetDisplayedBus points every
 * control at bus and bus + 1 and rereads them, and the subscription updates the gang button and
 * labels when the model reports a change for the shown busses.
 */
#include "console/strips/masterpanel.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/captionlabel.h"
#include "console/controls/consolehost.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gang.h"
#include "console/model/modelinfo.h"
#include "console/model/modeltable.h"
#include "console/strips/bindings.h"
#include "console/strips/strip.h"

namespace {

using desk::kCaptionTop;
using desk::kMasterReadoutShift;
using desk::kSectionLabelTop;

}  // namespace

CMasterPanel::CMasterPanel(int left, QWidget* owner, IConsoleHost& host, mixer::MixerModel& m)
    : x(left), mixerModel(m) {
    const ModelInfo& model = host.Model();
    CreateBusLabel(owner, host);
    CreateBus(owner, host, 0);
    // When busPairMute is nonzero there is one fader for the pair, so faders[1] stays null and
    // TwoBusses is false.
    if (model.busPairMute == 0) CreateBus(owner, host, 1);
    // This runs after CreateBus because LinkGang wires faders[1] and mutes[1], which must already
    // exist.
    if (TwoBusses() && model.HasGangButtons()) LinkGang(owner, host);
    // Both meters are made even when only one bus is shown.
    CreateMeters(owner, model);
    FollowModel();
}

void CMasterPanel::FollowModel() {
    subscription = mixerModel.Subscribe([this](const mixer::Change& c) {
        using Kind = mixer::Change::Kind;
        // The button moves only for a master gang change on the pair of the left fader's bus: with
        // bus 4 shown, that is pair 2.
        if (c.kind == Kind::Gang && c.gangOwner == mixer::GangOwner::Master &&
            c.pair == ShownBus() / 2 && gangButton)
            gangButton->SetEngaged(c.value != 0);
        if (c.kind != Kind::Name || c.nameKind != mixer::NameKind::Bus) return;
        // A rename of bus displayedBus + side reaches that side's label, so with busses 2 and 3
        // shown, renaming bus 3 updates labels[1]. labels[1] is null on a pair-mute model and is
        // skipped.
        for (int side = 0; side < 2; ++side)
            if (labels[side] && c.index == displayedBus + side)
                strips::ShowName(*labels[side], mixerModel, mixer::NameKind::Bus, c.index);
    });
}

CMasterPanel::~CMasterPanel() = default;

void CMasterPanel::CreateBusLabel(QWidget* owner, IConsoleHost& host) {
    busLabel = new CBusLabel(owner);
    // The label keeps its default x when the model has no caption bitmap; either way it sits at
    // kCaptionTop.
    busLabel->move(busLabel->x(), kCaptionTop);
    const ModelLayout& layout = LayoutForModel(host.ModelCode());
    if (!layout.bussesBitmap) return;  // an unknown model: no caption, default place
    busLabel->LoadSource(layout.bussesBitmap);
    busLabel->move(layout.busLabelLeft, kCaptionTop);
}

void CMasterPanel::CreateBus(QWidget* owner, IConsoleHost& host, int side) {
    const ModelInfo& model = host.Model();
    // Bus 1's column is one strip pitch to the right of bus 0's.
    const int column = x + side * model.stripPitch;

    auto* readout = new TFaderReadout(owner);
    const ModelRect& r = model.faderReadout;
    // The readout takes the model's rectangle, moved into this side's column and shifted left by
    // this side's kMasterReadoutShift.
    readout->setGeometry(x + r.left - kMasterReadoutShift[side] + side * model.stripPitch, r.top,
                         r.width, r.height);
    faderReadouts[side] = readout;

    auto* fader = new TBusOutFader(owner, host, readout);
    strips::Place(*fader, model.fader, column);
    fader->Bind(&mixerModel);
    // The panel starts on busses 0 and 1; SetDisplayedBus changes busIndex later.
    fader->busIndex = uint16_t(side);
    fader->UpdateFromDriver();
    faders[side] = fader;

    auto* mute = new TBusOutMute(owner, host);
    strips::Place(*mute, model.muteButton, column);
    mute->Bind(&mixerModel);
    mute->busIndex = uint16_t(side);
    mute->UpdateFromDriver();
    // Only the mute is hooked to write its changes back here; the fader is not.
    mute->HookChangesToDriver();
    mutes[side] = mute;

    // Two bus labels are as wide as the strips'; the one label of a bus
    // pair keeps the readout's own width.
    const int width = model.busPairMute == 0 ? strips::kLabelWidth : 0;
    auto* label = strips::MakeChannelLabel(owner, model, column + model.channelLabel.left,
                                           kSectionLabelTop, width);
    strips::ShowName(*label, mixerModel, mixer::NameKind::Bus, side);
    // MakeChannelLabel sets the click context to the label itself, so EditBusName can tell which
    // side was clicked.
    label->clickHandler = [this](void* context, char*) {
        EditBusName(static_cast<TAliasReadout*>(context));
    };
    labels[side] = label;
}

void CMasterPanel::LinkGang(QWidget* owner, IConsoleHost& host) {
    gangButton = new TGang(owner, host);
    strips::ShiftInto(*gangButton, x);
    gangButton->OnToggled([this](bool engaged) {
        // The state is stored for the pair of the left fader's bus at the time of the click.
        mixerModel.SetGangEngaged(mixer::GangOwner::Master, 0, ShownBus() / 2, engaged);
    });
    for (int side = 0; side < 2; ++side) {
        // Each fader and mute points at the other side's, and both sides share the one gang
        // button.
        faders[side]->partner = faders[1 - side];
        mutes[side]->partner = mutes[1 - side];
        faders[side]->gangButton = gangButton;
        mutes[side]->gangButton = gangButton;
    }
}

void CMasterPanel::CreateMeters(QWidget* owner, const ModelInfo& model) {
    for (int side = 0; side < 2; ++side) {
        meters[side] = std::make_unique<CPeakMeter>(owner);
        // The meters are masterMeterSpacing apart, not a strip pitch.
        meters[side]->move(x + model.peakMeter.left + side * model.masterMeterSpacing,
                           model.peakMeter.top);
        meters[side]->repaint();
    }
}

// Falls back to displayedBus while no left fader exists.
uint16_t CMasterPanel::ShownBus() const { return faders[0] ? faders[0]->busIndex : displayedBus; }

void CMasterPanel::SetDisplayedBus(uint16_t bus) {
    displayedBus = bus;
    // The caption frame is the pair number, so bus 6 shows frame 3.
    busLabel->SetFrameIndex(bus / 2);
    // On a pair-mute model only side 0 is updated, because labels[1], faders[1] and mutes[1] are
    // null.
    const int shown = TwoBusses() ? 2 : 1;
    for (int side = 0; side < shown; ++side) {
        const uint16_t sideBus = uint16_t(bus + side);
        strips::ShowName(*labels[side], mixerModel, mixer::NameKind::Bus, sideBus);
        faders[side]->busIndex = sideBus;
        mutes[side]->busIndex = sideBus;
        faders[side]->UpdateFromDriver();
        mutes[side]->UpdateFromDriver();
    }
    // The pair's gang state is only read from the model here; nothing is written.
    if (gangButton) gangButton->SetEngaged(mixerModel.GangEngaged(mixer::GangOwner::Master, 0, bus / 2));
}

bool CMasterPanel::SaveGangs(uint8_t* destination, int count) {
    return mixerModel.SaveMasterGangs(destination, count);
}

bool CMasterPanel::LoadGangs(const uint8_t* source, int count) {
    return mixerModel.LoadMasterGangs(source, count);
}

void CMasterPanel::EditBusName(TAliasReadout* label) {
    if (!label) return;
    // Any label other than labels[1] counts as side 0.
    const int side = label == labels[1] ? 1 : 0;
    // With busses 4 and 5 shown, the right label renames bus 5.
    strips::EditLabel(*label, mixerModel, mixer::NameKind::Bus, ShownBus() + side);
}
