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
#include "console/shell/modelinfo.h"

namespace {

// The readout sits 9 pixels left of the model's readout column, centred
// under the fader's thumb.
constexpr int kReadoutShift = 9;

// The work buffer of the label dialog: a whole label and room to spare.
constexpr size_t kEditBufferBytes = 25;

size_t Copied(size_t size, int count) { return std::min(size, size_t(std::max(count, 0))); }

}  // namespace

CStrip::~CStrip() = default;

bool CStrip::CreateCommonControls(QWidget* owner, IConsoleHost& host, int x, CVelk1394* d,
                                  bool withGangMemory) {
    const ModelInfo& model = host.Model();
    device = d;
    gangMemory.clear();
    // The bus count is taken as a 16-bit number, as the hardware counts busses.
    if (withGangMemory) gangMemory.assign(uint16_t(model.busCount) / 2, 1);
    faderReadout = new TFaderReadout(owner);
    const ModelRect& r = model.faderReadout;
    faderReadout->setGeometry(x + r.left - kReadoutShift, r.top, r.width, r.height);
    return true;
}

void CStrip::CreateGangButton(QWidget* owner, IConsoleHost& host, int x) {
    gangButton = new TGang(owner, host);
    gangButton->move(gangButton->x() + x, gangButton->y());
    StripFader()->gangButton = gangButton;
    StripMute()->gangButton = gangButton;
}

bool CStrip::SaveGangs(uint8_t* destination, int count) {
    if (gangMemory.empty()) return false;
    strips::SaveGangMemory(gangMemory, gangButton, displayedBus, destination, count);
    return true;
}

bool CStrip::LoadGangs(const uint8_t* source, int count) {
    if (gangMemory.empty()) return false;
    strips::LoadGangMemory(gangMemory, gangButton, displayedBus, source, count);
    return true;
}

void CStrip::LinkPartner(CStrip& other) {
    CBmpFader* fader = StripFader();
    TMute* mute = StripMute();
    if (!fader || !mute) return;
    fader->partner = other.StripFader();
    mute->partner = other.StripMute();
    if (gangButton) return;
    fader->gangButton = other.gangButton;
    mute->gangButton = other.gangButton;
}

void CStrip::KeepGangState() {
    if (!gangButton) return;
    if (uint8_t* kept = strips::GangByte(gangMemory, displayedBus)) *kept = gangButton->Engaged();
}

void CStrip::ShowGangState(uint16_t bus) {
    if (!gangButton) return;
    if (const uint8_t* kept = strips::GangByte(gangMemory, bus)) gangButton->SetEngaged(*kept != 0);
}

namespace strips {

void ShiftInto(QWidget& control, int x) { control.move(control.x() + x, control.y()); }

void Place(QWidget& control, const ModelRect& r, int x) {
    control.setGeometry(x + r.left, r.top, r.width, r.height);
}

TAliasReadout* MakeChannelLabel(QWidget* owner, const ModelInfo& model, int left, int top,
                                int width) {
    auto* label = new TAliasReadout(owner, true);
    label->setGeometry(left, top, width > 0 ? width : label->width(), model.channelLabel.height);
    label->SetFontColour(model.channelLabel.fontColour);
    label->clickContext = label;
    return label;
}

void EditLabel(TAliasReadout& label, bool keepInStore) {
    char name[kEditBufferBytes];
    label.GetCaption(name);
    label.SetCaption(RunAliasDialog(label.parentWidget(), name));
    // The store takes the whole label as shown, so a bus switch brings the
    // same name back.
    if (keepInStore && label.nameStore) label.GetCaption(label.nameStore);
}

char* NameSlot(char (&table)[kNameSlots][kLabelBytes], uint16_t index) {
    return index < kNameSlots ? table[index] : nullptr;
}

void ShowNameSlot(TAliasReadout& label, char* slot) {
    label.SetCaption(slot ? slot : "");
    label.nameStore = slot;
}

uint8_t* GangByte(std::vector<uint8_t>& memory, uint16_t bus) {
    const size_t pair = bus / 2;
    return pair < memory.size() ? &memory[pair] : nullptr;
}

void SaveGangMemory(std::vector<uint8_t>& memory, const TGang* button, uint16_t bus,
                    uint8_t* destination, int count) {
    if (button)
        if (uint8_t* kept = GangByte(memory, bus)) *kept = button->Engaged();
    std::memcpy(destination, memory.data(), Copied(memory.size(), count));
}

void LoadGangMemory(std::vector<uint8_t>& memory, TGang* button, uint16_t bus,
                    const uint8_t* source, int count) {
    std::memcpy(memory.data(), source, Copied(memory.size(), count));
    if (button)
        if (const uint8_t* kept = GangByte(memory, bus)) button->SetEngaged(*kept != 0);
}

}  // namespace strips
