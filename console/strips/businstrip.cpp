#include "console/strips/businstrip.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/consolehost.h"
#include "console/controls/panreadout.h"
#include "console/shell/modelinfo.h"
#include "console/strips/bindings.h"

using strips::Place;
using strips::ShiftInto;

bool CBusInStrip::CreateControls(QWidget* owner, IConsoleHost& host, ConsoleNames& names, int x,
                                 CVelk1394* d, uint16_t input, const uint8_t*) {
    const ModelInfo& model = host.Model();
    channel = input;
    const bool leftOfPair = input % 2 == 0 && model.HasGangButtons();
    CreateCommonControls(owner, host, x, d, leftOfPair);

    meter = std::make_unique<CPeakMeter>(owner);
    meter->move(x + model.peakMeter.left, model.peakMeter.top);
    meter->repaint();

    fader = new TMonitorFader(owner, host, faderReadout);
    ShiftInto(*fader, x);
    fader->inputIndex = input;
    fader->device = device;
    fader->UpdateFromDriver();

    panReadout = new TPanReadout(owner);
    Place(*panReadout, model.panReadout, x);
    panKnob = new TMonitorPan(owner, host, panReadout);
    Place(*panKnob, model.panKnob, x);
    panKnob->inputIndex = input;
    panKnob->device = device;
    panKnob->UpdateFromDriver();

    solo = new TMonitorSolo(owner, host);
    ShiftInto(*solo, x);
    solo->inputIndex = input;
    solo->device = device;
    solo->UpdateFromDriver();
    solo->HookChangesToDriver();

    mute = new TMonitorMute(owner, host);
    ShiftInto(*mute, x);
    mute->inputIndex = input;
    mute->device = device;
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();

    // The right strip of a pair takes its button from LinkPartner.
    if (leftOfPair) CreateGangButton(owner, host, x);

    const ModelLabelGeometry& lg = model.channelLabel;
    label = strips::MakeChannelLabel(owner, model, x + lg.left, lg.top, strips::kLabelWidth);
    strips::ShowNameSlot(*label, strips::NameSlot(names.inputNames, input));
    label->clickHandler = [this](void*, char*) { EditInputName(); };
    return true;
}

void CBusInStrip::SetDisplayedBus(uint16_t bus) {
    if (!fader) return;  // a slot the model does not use
    KeepGangState();
    displayedBus = bus;
    panKnob->busIndex = bus;
    panKnob->UpdateFromDriver();
    solo->busIndex = bus;
    solo->UpdateFromDriver();
    mute->busIndex = bus;
    mute->UpdateFromDriver();
    fader->busIndex = bus;
    fader->UpdateFromDriver();
    ShowGangState(bus);
}

void CBusInStrip::GetName(char* buffer) const {
    if (label)
        label->GetCaption(buffer);
    else
        buffer[0] = '\0';
}

void CBusInStrip::SetName(const char* text) {
    if (label) label->SetCaption(text);
}

void CBusInStrip::EditInputName() {
    // The session capture reads the name back from the label; the name
    // table keeps the input's first caption.
    if (label) strips::EditLabel(*label, false);
}

CBmpFader* CBusInStrip::StripFader() const { return fader; }
TMute* CBusInStrip::StripMute() const { return mute; }
