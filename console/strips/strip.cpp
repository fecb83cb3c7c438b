/*
 * Holds what the input and playback strips share, plus the free helpers the strips and master
 * section use to place controls and show names. CreateCommonControls must run first: it stores the
 * model that the gang button, FollowModel, ShowGangState and the gang save and load all check.
 * Gang state lives in the model under gangOwner and gangStrip, once per bus pair. The button
 * writes it on a click, and the subscription shows it when it changes for the displayed pair.
 * LinkPartner pairs the faders and mutes and lends the left strip's button to the right one.
 */
#include "console/strips/strip.h"

#include <algorithm>
#include <cstring>

#include "console/controls/aliasdialog.h"
#include "console/controls/aliasreadout.h"
#include "console/controls/bmpfader.h"
#include "console/controls/consolehost.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gang.h"
#include "console/controls/mute.h"
#include "console/model/deskgeometry.h"
#include "console/model/modelinfo.h"

namespace {

using desk::kReadoutShift;

// The work buffer of the label dialog: a whole label and room to spare.
constexpr size_t kEditBufferBytes = 25;

}  // namespace

CStrip::~CStrip() = default;

bool CStrip::CreateCommonControls(QWidget* owner, IConsoleHost& host, int x,
                                  mixer::MixerModel& model, mixer::GangOwner owner_,
                                  int strip) {
    const ModelInfo& info = host.Model();
    mixer = &model;
    gangOwner = owner_;
    // Only strips the model keeps gang memory for get their index. The others get -1, which makes
    // the gang click, display, save and load do nothing.
    gangStrip = model.HasGangMemory(owner_, strip) ? strip : -1;
    faderReadout = new TFaderReadout(owner);
    const ModelRect& r = info.faderReadout;
    // The readout takes the model's rectangle, moved into the column and shifted left by
    // kReadoutShift.
    faderReadout->setGeometry(x + r.left - kReadoutShift, r.top, r.width, r.height);
    return true;
}

void CStrip::CreateGangButton(QWidget* owner, IConsoleHost& host, int x) {
    gangButton = new TGang(owner, host);
    gangButton->move(gangButton->x() + x, gangButton->y());
    gangButton->OnToggled([this](bool engaged) {
        // The pair is taken from displayedBus at click time, so after a switch to bus 6 a click
        // sets pair 3.
        if (mixer && gangStrip >= 0)
            mixer->SetGangEngaged(gangOwner, gangStrip, displayedBus / 2, engaged);
    });
    // These calls use the virtual accessors, so the derived strip's fader and mute must already
    // exist.
    StripFader()->gangButton = gangButton;
    StripMute()->gangButton = gangButton;
}

void CStrip::FollowModel() {
    if (!mixer) return;
    subscription = mixer->Subscribe([this](const mixer::Change& c) {
        using Kind = mixer::Change::Kind;
        // Only a gang change for this owner, this strip and the displayed pair moves the button;
        // each strip's OnName filters the name changes.
        if (c.kind == Kind::Gang && c.gangOwner == gangOwner && c.index == gangStrip &&
            c.pair == displayedBus / 2 && gangButton)
            gangButton->SetEngaged(c.value != 0);
        else if (c.kind == Kind::Name)
            OnName(c.nameKind, c.index);
    });
}

bool CStrip::SaveGangs(uint8_t* destination, int count) {
    if (!mixer || gangStrip < 0) return false;
    // Input strips use the input gang memory; every other owner uses the playback one.
    return gangOwner == mixer::GangOwner::Input ? mixer->SaveInputGangs(gangStrip, destination, count)
                                                : mixer->SavePlaybackGangs(gangStrip, destination, count);
}

bool CStrip::LoadGangs(const uint8_t* source, int count) {
    if (!mixer || gangStrip < 0) return false;
    return gangOwner == mixer::GangOwner::Input ? mixer->LoadInputGangs(gangStrip, source, count)
                                                : mixer->LoadPlaybackGangs(gangStrip, source, count);
}

void CStrip::LinkPartner(CStrip& other) {
    CBmpFader* fader = StripFader();
    TMute* mute = StripMute();
    if (!fader || !mute) return;
    fader->partner = other.StripFader();
    mute->partner = other.StripMute();
    // A strip with its own button keeps it; only a strip without one takes the other's.
    if (gangButton) return;
    fader->gangButton = other.gangButton;
    mute->gangButton = other.gangButton;
}

void CStrip::ShowGangState(uint16_t bus) {
    if (!gangButton || !mixer || gangStrip < 0) return;
    gangButton->SetEngaged(mixer->GangEngaged(gangOwner, gangStrip, bus / 2));
}

namespace strips {

void ShiftInto(QWidget& control, int x) { control.move(control.x() + x, control.y()); }

void Place(QWidget& control, const ModelRect& r, int x) {
    control.setGeometry(x + r.left, r.top, r.width, r.height);
}

TAliasReadout* MakeChannelLabel(QWidget* owner, const ModelInfo& model, int left, int top,
                                int width) {
    auto* label = new TAliasReadout(owner, true);
    // Width 0 keeps the readout's default width, which the master panel uses for the single label
    // of a bus pair.
    label->setGeometry(left, top, width > 0 ? width : label->width(), model.channelLabel.height);
    label->SetFontColour(model.channelLabel.fontColour);
    // The master panel reads this context in its click handler to find which label was clicked.
    label->clickContext = label;
    return label;
}

void EditLabel(TAliasReadout& label, mixer::MixerModel& model, mixer::NameKind kind, int index) {
    char name[kEditBufferBytes];
    label.GetCaption(name);
    // The dialog starts from the current caption, and its result becomes the new caption.
    label.SetCaption(RunAliasDialog(label.parentWidget(), name));
    // The model takes the whole label as shown, so a bus switch and a
    // session bring the same name back.
    label.GetCaption(name);
    // The caption is read back after it is set, so the model gets exactly what the label shows.
    model.SetName(kind, index, name);
}

void ShowName(TAliasReadout& label, const mixer::MixerModel& model, mixer::NameKind kind,
              int index) {
    label.SetCaption(model.Name(kind, index).c_str());
}

}  // namespace strips
