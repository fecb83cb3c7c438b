/*
 * Draws a fixed-looking mixing desk for a controls gallery, built from the real desk controls
 * given preset values. The constructor picks the model table entry and layout from the model code,
 * loads the bitmaps, then places the tab row, the command buttons, the input strips, two playback
 * strips and the master section, moving x left to right, and finally selects bus 2. Neighbouring
 * strips are paired through the shared pairFaders, pairMutes and pairGang members: the first strip
 * of a pair fills slot 0 and creates the gang button, and the second fills slot 1 and links the
 * two. Solo changes update soloCount, which decides how paintEvent draws the solo lamp, and the
 * command buttons open information boxes.
 */
#include "tools/controls-gallery/gallerydesk.h"

#include <QPainter>

#include "console/controls/aliasdialog.h"
#include "console/controls/aliasreadout.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/captionlabel.h"
#include "console/controls/faderreadout.h"
#include "console/units/gainunits.h"
#include "console/controls/gang.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/panreadout.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "device/wire.h"
#include "platform/bitmaps.h"
#include "platform/messagebox.h"
#include "tools/controls-gallery/pretendcontrols.h"

namespace {

// What each input strip shows. Gains are dB unless noted; the meters run
// from full scale to silence across the desk.
struct StripLook {
    // A linear gain, not dB. The entries are built with gain::DbToLinear or are raw values.
    int32_t gainLinear;
    // The values used here run from 0 to 255.
    int32_t pan;
    bool mute, solo, soloDisabled;
    // Passed to CPeakMeter::SetPeak. The lowest value used is -128.
    int32_t meterDb;
    // May be empty, which leaves the strip's label blank.
    const char* name;
};

// Twelve looks. Models with more input strips reuse them from the start, through the modulo in
// BuildInputStrip.
const StripLook kStrips[] = {
    {gain::kUnity, 0, false, false, false, 0, "Kick"},
    {gain::DbToLinear(-6), 46, false, false, false, -3, "Snare"},
    {gain::DbToLinear(-12), 127, true, false, false, -6, "Room Mic L"},
    {gain::DbToLinear(-20), 208, true, false, false, -12, "Room Mic R"},
    {33554432, 255, false, true, false, -18, "Bass DI"},  // +6 dB, above the travel
    {gain::DbToLinear(-40), 100, false, false, false, -24, ""},
    {gain::DbToLinear(-3), 150, false, true, false, -31, "Vox"},
    {gain::DbToLinear(-66), 127, false, false, false, -42, "IN 8"},
    {0, 64, false, false, false, -60, "Synth L"},  // the floor
    {gain::DbToLinear(-9), 191, false, false, true, -128, "Synth R"},
    {gain::DbToLinear(-15), 30, true, false, false, -50, "IN 11"},
    {gain::DbToLinear(-24), 230, false, false, false, -72, "IN 12"},
};

// Levels of the small bus meters, left and right bus of each pair.
const int32_t kTinyLevels[6][2] = {{0, -6}, {-12, -20}, {-40, -128}, {-3, -3}, {-60, -80},
                                   {-9, -30}};

// Y positions of the three lamps drawn in paintEvent. CountSolo repaints only the first.
constexpr int kLampTops[3] = {80, 100, 120};  // solo, MIDI in, MIDI out
constexpr int kPlaybackLabelTop = 182;

}  // namespace

// Table entry 1 is used for CB12 codes, and entry 0 for every other code.
GalleryDesk::GalleryDesk(uint32_t code, QWidget* parent)
    : QWidget(parent),
      modelCode(code),
      model(modelTable[code == wire::kModelCodeCB12 ? 1 : 0]),
      layout(LayoutForModel(code)) {
    setFixedSize(layout.clientWidth, kClientHeight);
    // paintEvent fills or draws over the widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    // Without a background bitmap the image stays null, and paintEvent fills grey instead.
    if (layout.background) background = platform::LoadBitmap(QString::fromLatin1(layout.background));
    soloLamp[0] = platform::LoadBitmap(QStringLiteral("solooff"));
    soloLamp[1] = platform::LoadBitmap(QStringLiteral("soloon"));
    midiLamp[0] = platform::LoadBitmap(QStringLiteral("midioff"));
    midiLamp[1] = platform::LoadBitmap(QStringLiteral("midion"));

    // The order sets x. With strip pitch P and N inputs, playback strip 0 sits at N·P + inputGap,
    // strip 1 one pitch later, and the master section at (N+2)·P + inputGap + masterOffset.
    BuildTabRow();
    BuildCommandColumn();
    int x = 0;
    for (int input = 0; input < model.inputStripCount; ++input, x += model.stripPitch)
        BuildInputStrip(input, x);
    x += model.inputGap;
    BuildPlaybackStrip(0, x);
    BuildPlaybackStrip(1, x + model.stripPitch);
    x += 2 * model.stripPitch;
    BuildMasterSection(x + model.masterOffset);
    // Runs after both labels exist, so tab 1 and frame 1 of each label are shown.
    SelectBus(2);
}

void GalleryDesk::BuildTabRow() {
    tabBar = new CBmpTabBar(this, *this);
    tabBar->setGeometry(0, 0, layout.tabBarWidth, kTabBarHeight);
    tabBar->SetTabCount(layout.tabCount);
    // One small meter per input pair, taking its levels from the row of kTinyLevels for that pair,
    // which holds six rows.
    for (int pair = 0; pair < model.inputStripCount / 2; ++pair) {
        auto* tiny = new CTinyMeter(this, *this, pair);
        tiny->move(layout.tinyMeterLeft[pair], kTinyMeterTop);
        tiny->SetTinyMeter(kTinyLevels[pair][0], kTinyLevels[pair][1]);
    }
}

void GalleryDesk::BuildCommandColumn() {
    auto* settings = new TSettingsButton(this, *this);
    new TLoad(this, *this);
    new TSave(this, *this);
    // Pressed once so the gallery shows the button's pressed frame.
    settings->BtnMouseDown(Qt::LeftButton);  // the pressed frame
}

// The readout is made first because the fader takes it. Only x is moved, y stays where the fader
// placed itself, and UpdateFromDriver shows the starting gain.
CBmpFader* GalleryDesk::AddFader(int left, int readoutLeft, int32_t linear) {
    auto* readout = new TFaderReadout(this);
    const ModelRect& r = model.faderReadout;
    readout->setGeometry(readoutLeft, r.top, r.width, r.height);
    auto* fader = new PretendFader(this, *this, readout, linear);
    fader->move(left, fader->y());
    fader->UpdateFromDriver();
    return fader;
}

void GalleryDesk::BuildInputStrip(int input, int x) {
    const StripLook& look = kStrips[input % std::size(kStrips)];
    auto* meter = new CPeakMeter(this);
    meter->move(x + model.peakMeter.left, model.peakMeter.top);
    meter->SetPeak(look.meterDb);
    meters.push_back(meter);

    CBmpFader* fader = AddFader(x + model.fader.left, x + model.faderReadout.left - 9,
                                look.gainLinear);

    auto* panReadout = new TPanReadout(this);
    const ModelRect& pr = model.panReadout;
    panReadout->setGeometry(x + pr.left, pr.top, pr.width, pr.height);
    auto* knob = new PretendKnob(this, *this, panReadout, look.pan);
    const ModelRect& k = model.panKnob;
    knob->setGeometry(x + k.left, k.top, k.width, k.height);
    knob->UpdateFromDriver();

    // Later solo clicks reach CountSolo through this callback. The starting solo state is added to
    // soloCount directly below.
    auto* solo = new PretendSolo(this, *this, look.solo, [this](int32_t delta) { CountSolo(delta); });
    // The control places itself relative to a strip, and the strip's x is added here.
    solo->move(solo->x() + x, solo->y());
    solo->UpdateFromDriver();
    solo->HookChangesToDriver();
    solo->setEnabled(!look.soloDisabled);
    soloCount += look.solo ? 1 : 0;

    auto* mute = new PretendMute(this, *this, look.mute);
    mute->move(mute->x() + x, mute->y());
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();

    auto* label = new TAliasReadout(this, true);
    const ModelLabelGeometry& lg = model.channelLabel;
    label->setGeometry(x + lg.left, lg.top, 40, lg.height);
    label->SetFontColour(lg.fontColour);
    label->SetCaption(look.name);
    label->clickContext = label;
    // Clicking a channel name opens the alias dialog with the current caption, and the caption
    // becomes whatever the dialog returns.
    label->clickHandler = [](void* context, char*) {
        auto* readout = static_cast<TAliasReadout*>(context);
        char name[25];
        readout->GetCaption(name);
        readout->SetCaption(RunAliasDialog(readout->parentWidget(), name));
    };

    // Even inputs start a pair in slot 0, and odd inputs complete it in slot 1.
    const int slot = input % 2;
    pairFaders[slot] = fader;
    pairMutes[slot] = mute;
    if (slot == 0) {
        pairGang = new TGang(this, *this);
        pairGang->move(pairGang->x() + x, pairGang->y());
        // Input 4 starts the third pair, which is left unganged.
        pairGang->SetEngaged(input != 4);  // one pair unganged
    } else {
        LinkPair(pairFaders, pairMutes, pairGang);
    }
}

// Makes each fader and mute the other's partner and gives all four the same gang button.
void GalleryDesk::LinkPair(CBmpFader* faders[2], TMute* mutes[2], TGang* gang) {
    faders[0]->partner = faders[1];
    faders[1]->partner = faders[0];
    mutes[0]->partner = mutes[1];
    mutes[1]->partner = mutes[0];
    faders[0]->gangButton = faders[1]->gangButton = gang;
    mutes[0]->gangButton = mutes[1]->gangButton = gang;
}

// Reuses the input strips' pairing members. The last input pair was already linked, so overwriting
// its entries is harmless. Pipe 0 must be built before pipe 1.
void GalleryDesk::BuildPlaybackStrip(int pipe, int x) {
    if (pipe == 0) {
        pipeLabel = new CPipeLabel(this);
        pipeLabel->LoadSource(layout.pipesBitmap);
        pipeLabel->move(layout.pipeLabelLeft, pipeLabel->y());
    }
    CBmpFader** faders = pairFaders;
    TMute** mutes = pairMutes;
    TGang*& gang = pairGang;
    faders[pipe] = AddFader(x + model.fader.left - 9, x + model.faderReadout.left - 9,
                            gain::DbToLinear(pipe == 0 ? -10 : -4));
    // Only the second playback strip starts muted.
    auto* mute = new PretendMute(this, *this, pipe == 1);
    mute->move(mute->x() + x, mute->y());
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();
    mutes[pipe] = mute;
    auto* label = new TAliasReadout(this, true);
    label->setGeometry(x + model.channelLabel.left, kPlaybackLabelTop, 40, model.channelLabel.height);
    label->SetFontColour(model.channelLabel.fontColour);
    label->SetCaption(pipe == 0 ? "DAW L" : "DAW R");
    if (pipe == 0) {
        gang = new TGang(this, *this);
        gang->move(gang->x() + x, gang->y());
    } else {
        LinkPair(faders, mutes, gang);
    }
}

// Uses local pair arrays and always links the two sides at the end. The readout offset differs by
// one pixel between the left and right side.
void GalleryDesk::BuildMasterSection(int x) {
    busLabel = new CBusLabel(this);
    busLabel->LoadSource(layout.bussesBitmap);
    busLabel->move(layout.busLabelLeft, 149);
    CBmpFader* faders[2];
    TMute* mutes[2];
    const char* names[2] = {"Monitors L", "Monitors R"};
    for (int side = 0; side < 2; ++side) {
        const int offset = side * model.stripPitch;
        const int readoutShift = side == 0 ? 8 : 9;
        faders[side] = AddFader(x + model.fader.left + offset,
                                x + model.faderReadout.left - readoutShift + offset,
                                gain::DbToLinear(side == 0 ? -2 : -7));
        auto* mute = new PretendMute(this, *this, false);
        mute->move(mute->x() + x + offset, mute->y());
        mute->UpdateFromDriver();
        mute->HookChangesToDriver();
        mutes[side] = mute;
        auto* label = new TAliasReadout(this, true);
        label->setGeometry(x + model.channelLabel.left + offset, kPlaybackLabelTop, 40,
                           model.channelLabel.height);
        label->SetFontColour(model.channelLabel.fontColour);
        label->SetCaption(names[side]);
        auto* meter = new CPeakMeter(this);
        meter->move(x + model.peakMeter.left + side * model.masterMeterSpacing, model.peakMeter.top);
        meter->SetPeak(side == 0 ? -5 : -9);
        meters.push_back(meter);
    }
    auto* gang = new TGang(this, *this);
    gang->move(gang->x() + x, gang->y());
    LinkPair(faders, mutes, gang);
}

// Bus numbers at or past busCount are ignored. Otherwise the tab and both label frames show the
// pair, bus / 2, so bus 2 gives tab 1.
void GalleryDesk::SelectBus(uint16_t bus) {
    if (bus >= model.busCount) return;
    tabBar->SetSelectedTab(bus / 2);
    if (pipeLabel) pipeLabel->SetFrameIndex(bus / 2);
    if (busLabel) busLabel->SetFrameIndex(bus / 2);
}

// Repaints only the 10×10 area of the solo lamp.
void GalleryDesk::CountSolo(int32_t delta) {
    soloCount += delta;
    update(layout.lampLeft, kLampTops[0], 10, 10);
}

void GalleryDesk::SettingsButtonClick() {
    platform::ShowMessageBox({this, QStringLiteral("The settings dialog opens here."),
                              QStringLiteral("Controls gallery"), QMessageBox::Information,
                              QMessageBox::Ok});
}

void GalleryDesk::LoadButtonClick() {
    platform::ShowMessageBox({this, QStringLiteral("The session load dialog opens here."),
                              QStringLiteral("Controls gallery"), QMessageBox::Information,
                              QMessageBox::Ok});
}

void GalleryDesk::SaveButtonClick() {
    platform::ShowMessageBox({this, QStringLiteral("The session save dialog opens here."),
                              QStringLiteral("Controls gallery"), QMessageBox::Information,
                              QMessageBox::Ok});
}

void GalleryDesk::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background.isNull())
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    else
        painter.drawImage(0, 0, background);
    const int x = layout.lampLeft;
    // The solo lamp is lit while any solo is on. The MIDI lamps are fixed, in lit and out dark.
    painter.drawImage(x, kLampTops[0], soloLamp[soloCount > 0]);
    painter.drawImage(x, kLampTops[1], midiLamp[1]);
    painter.drawImage(x, kLampTops[2], midiLamp[0]);
}
