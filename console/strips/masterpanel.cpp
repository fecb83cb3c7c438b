#include "console/strips/masterpanel.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/captionlabel.h"
#include "console/controls/consolehost.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gang.h"
#include "console/shell/modelinfo.h"
#include "console/shell/modeltable.h"
#include "console/strips/bindings.h"
#include "console/strips/strip.h"

namespace {

constexpr int kCaptionTop = 149;
constexpr int kLabelTop = 182;
// The readouts are not placed alike: the left one 8 pixels left of the
// model's readout column, the right one 9, as the artwork's boxes lie.
constexpr int kReadoutShift[2] = {8, 9};

}  // namespace

CMasterPanel::CMasterPanel(int left, QWidget* owner, IConsoleHost& host, ConsoleNames& n,
                           CVelk1394* device, const uint8_t*)
    : x(left), names(n) {
    const ModelInfo& model = host.Model();
    CreateBusLabel(owner, host);
    CreateBus(owner, host, device, 0);
    if (model.busPairMute == 0) CreateBus(owner, host, device, 1);
    if (TwoBusses() && model.HasGangButtons()) LinkGang(owner, host);
    CreateMeters(owner, model);
    gangMemory.assign(uint16_t(model.busCount) / 2, 1);
}

CMasterPanel::~CMasterPanel() = default;

void CMasterPanel::CreateBusLabel(QWidget* owner, IConsoleHost& host) {
    busLabel = new CBusLabel(owner);
    busLabel->move(busLabel->x(), kCaptionTop);
    const ModelLayout& layout = LayoutForModel(host.ModelCode());
    if (!layout.bussesBitmap) return;  // an unknown model: no caption, default place
    busLabel->LoadSource(layout.bussesBitmap);
    busLabel->move(layout.busLabelLeft, kCaptionTop);
}

void CMasterPanel::CreateBus(QWidget* owner, IConsoleHost& host, CVelk1394* device, int side) {
    const ModelInfo& model = host.Model();
    const int column = x + side * model.stripPitch;

    auto* readout = new TFaderReadout(owner);
    const ModelRect& r = model.faderReadout;
    readout->setGeometry(x + r.left - kReadoutShift[side] + side * model.stripPitch, r.top,
                         r.width, r.height);
    faderReadouts[side] = readout;

    auto* fader = new TBusOutFader(owner, host, readout);
    strips::Place(*fader, model.fader, column);
    fader->device = device;
    fader->busIndex = uint16_t(side);
    fader->UpdateFromDriver();
    faders[side] = fader;

    auto* mute = new TBusOutMute(owner, host);
    strips::Place(*mute, model.muteButton, column);
    mute->device = device;
    mute->busIndex = uint16_t(side);
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();
    mutes[side] = mute;

    // Two bus labels are as wide as the strips'; the one label of a bus
    // pair keeps the readout's own width.
    const int width = model.busPairMute == 0 ? strips::kLabelWidth : 0;
    auto* label = strips::MakeChannelLabel(owner, model, column + model.channelLabel.left,
                                           kLabelTop, width);
    strips::ShowNameSlot(*label, strips::NameSlot(names.busNames, uint16_t(side)));
    label->clickHandler = [this](void* context, char*) {
        EditBusName(static_cast<TAliasReadout*>(context));
    };
    labels[side] = label;
}

void CMasterPanel::LinkGang(QWidget* owner, IConsoleHost& host) {
    gangButton = new TGang(owner, host);
    strips::ShiftInto(*gangButton, x);
    for (int side = 0; side < 2; ++side) {
        faders[side]->partner = faders[1 - side];
        mutes[side]->partner = mutes[1 - side];
        faders[side]->gangButton = gangButton;
        mutes[side]->gangButton = gangButton;
    }
}

void CMasterPanel::CreateMeters(QWidget* owner, const ModelInfo& model) {
    for (int side = 0; side < 2; ++side) {
        meters[side] = std::make_unique<CPeakMeter>(owner);
        meters[side]->move(x + model.peakMeter.left + side * model.masterMeterSpacing,
                           model.peakMeter.top);
        meters[side]->repaint();
    }
}

uint16_t CMasterPanel::ShownBus() const { return faders[0] ? faders[0]->busIndex : displayedBus; }

void CMasterPanel::SetDisplayedBus(uint16_t bus) {
    if (gangButton)
        if (uint8_t* kept = strips::GangByte(gangMemory, ShownBus())) *kept = gangButton->Engaged();
    displayedBus = bus;
    busLabel->SetFrameIndex(bus / 2);
    const int shown = TwoBusses() ? 2 : 1;
    for (int side = 0; side < shown; ++side) {
        const uint16_t sideBus = uint16_t(bus + side);
        strips::ShowNameSlot(*labels[side], strips::NameSlot(names.busNames, sideBus));
        faders[side]->busIndex = sideBus;
        mutes[side]->busIndex = sideBus;
        faders[side]->UpdateFromDriver();
        mutes[side]->UpdateFromDriver();
    }
    if (gangButton)
        if (const uint8_t* kept = strips::GangByte(gangMemory, bus))
            gangButton->SetEngaged(*kept != 0);
}

bool CMasterPanel::SaveGangs(uint8_t* destination, int count) {
    strips::SaveGangMemory(gangMemory, gangButton, ShownBus(), destination, count);
    return true;
}

bool CMasterPanel::LoadGangs(const uint8_t* source, int count) {
    strips::LoadGangMemory(gangMemory, gangButton, ShownBus(), source, count);
    return true;
}

void CMasterPanel::EditBusName(TAliasReadout* label) {
    if (label) strips::EditLabel(*label, true);
}
