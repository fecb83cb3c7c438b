/*
 * Builds and drives an input strip. CreateControls makes the peak meter, fader, pan knob with its
 * readout, solo, mute and label, plus the gang button on even inputs of a model with gang buttons,
 * and binds each one to this input in the mixer model. SetDisplayedBus later points the pan, solo,
 * mute and fader at another bus, rereads them and shows that bus pair's gang state. The name
 * methods go through the model, and OnName refreshes the label only when this strip's own input is
 * renamed.
 */
#include "console/strips/businstrip.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/consolehost.h"
#include "console/controls/panreadout.h"
#include "console/model/modelinfo.h"
#include "console/strips/bindings.h"

using strips::Place;
using strips::ShiftInto;

bool CBusInStrip::CreateControls(QWidget* owner, IConsoleHost& host, mixer::MixerModel& mixerModel,
                                 int x, uint16_t input) {
    const ModelInfo& model = host.Model();
    channel = input;
    // Even inputs are the left of a pair, so for inputs 2 and 3 the strip of input 2 makes the
    // gang button; models without gang buttons make none.
    const bool leftOfPair = input % 2 == 0 && model.HasGangButtons();
    // This must come before the controls: it sets `mixer`, which every Bind below reads, and makes
    // faderReadout, which the fader takes.
    CreateCommonControls(owner, host, x, mixerModel, mixer::GangOwner::Input, input);

    meter = std::make_unique<CPeakMeter>(owner);
    meter->move(x + model.peakMeter.left, model.peakMeter.top);
    meter->repaint();

    fader = new TMonitorFader(owner, host, faderReadout);
    ShiftInto(*fader, x);
    // The fader reads this input on bus 0 until SetDisplayedBus changes busIndex.
    fader->inputIndex = input;
    fader->Bind(mixer);
    fader->UpdateFromDriver();

    panReadout = new TPanReadout(owner);
    Place(*panReadout, model.panReadout, x);
    panKnob = new TMonitorPan(owner, host, panReadout);
    Place(*panKnob, model.panKnob, x);
    panKnob->inputIndex = input;
    panKnob->Bind(mixer);
    panKnob->UpdateFromDriver();

    solo = new TMonitorSolo(owner, host);
    ShiftInto(*solo, x);
    solo->inputIndex = input;
    solo->Bind(mixer);
    solo->UpdateFromDriver();
    // Solo and mute are hooked to write their changes back; the fader and pan knob are not hooked
    // here.
    solo->HookChangesToDriver();

    mute = new TMonitorMute(owner, host);
    ShiftInto(*mute, x);
    mute->inputIndex = input;
    mute->Bind(mixer);
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();

    // The right strip of a pair takes its button from LinkPartner.
    if (leftOfPair) CreateGangButton(owner, host, x);

    const ModelLabelGeometry& lg = model.channelLabel;
    label = strips::MakeChannelLabel(owner, model, x + lg.left, lg.top, strips::kLabelWidth);
    strips::ShowName(*label, *mixer, mixer::NameKind::Input, input);
    // The label's click renames through EditInputName, which hands the new name to the model.
    label->clickHandler = [this](void*, char*) { EditInputName(); };
    // Subscribing comes last, after the gang button and label exist, because the subscription
    // updates both.
    FollowModel();
    return true;
}

void CBusInStrip::SetDisplayedBus(uint16_t bus) {
    if (!fader) return;  // a slot the model does not use
    displayedBus = bus;
    // Every control gets the same bus before it rereads; the input index set at creation stays.
    panKnob->busIndex = bus;
    panKnob->UpdateFromDriver();
    solo->busIndex = bus;
    solo->UpdateFromDriver();
    mute->busIndex = bus;
    mute->UpdateFromDriver();
    fader->busIndex = bus;
    fader->UpdateFromDriver();
    // For bus 5 this shows the gang state of pair 2 (5 / 2).
    ShowGangState(bus);
}

void CBusInStrip::GetName(char* buffer) const {
    // The buffer is emptied first, so a strip without a label or model gives an empty name.
    buffer[0] = '\0';
    if (label && mixer) mixer->GetInputName(channel, buffer);
}

void CBusInStrip::SetName(const char* text) {
    if (label && mixer) mixer->SetInputName(channel, text);
}

void CBusInStrip::EditInputName() {
    if (label && mixer) strips::EditLabel(*label, *mixer, mixer::NameKind::Input, channel);
}

void CBusInStrip::OnName(mixer::NameKind kind, int index) {
    // Name changes of another kind or for another input are ignored.
    if (label && kind == mixer::NameKind::Input && index == channel)
        strips::ShowName(*label, *mixer, kind, index);
}

CBmpFader* CBusInStrip::StripFader() const { return fader; }
TMute* CBusInStrip::StripMute() const { return mute; }
