// Filling the settings dialog from the interface, following its clock
// while open, and sending every change the user makes. The results of the
// device operations are not examined: a failed read shows what the
// operation gave back, a failed write leaves the control as the user set it.
#include "console/mixer/mixermodel.h"
#include "console/settings/settingsdialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "console/settings/clocklamp.h"
#include "console/settings/radiogroup.h"
#include "console/settings/slidebar.h"
#include "console/settings/versiontext.h"
#include "console/model/modeltable.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "platform/buildversion.h"

using namespace settings;

namespace {

// Of the interface's clock sources the dialog offers the internal clock,
// word clock and S/PDIF, in this order.
constexpr int32_t kOfferedSources[] = {0, 2, 3};
constexpr int32_t kUnchanged = -1;  // SetClock: leave that part as it is

// Radio item 1 ("-10") is level value 2 when sent; an output reports it
// back as -2.
constexpr int32_t kLevelPlus4 = wire::kNominalPlus4;
constexpr int32_t kLevelMinus10 = wire::kNominalMinus10;
constexpr int kMinus10Item = 1;

constexpr int kBufferStep = int(wire::kBufferSizeStep);

// The model whose analog form has no 176.4 and 192 kHz rates.
constexpr const char* kEightChannelName = wire::kModelNameCB8;

uint32_t DetectedSourcesOf(const uint8_t* meterReply) {
    return meterReply ? wire::GetU32(meterReply, wire::meters::kStatusWord) &
                            wire::meters::kClockPresentMask
                      : 0;
}

}  // namespace

void TSettingsDialog::ReadFromHardware() {
    filled = false;
    detectedSources = DetectedSourcesOf(mixer.PollMeters());
    ReadLevels();
    FillClockEntries();
    ShowRatesOfModel();
    if (layout.hasDigitalPage) ReadDigitalFormat();
    ReadBufferSizes();
    ShowVersions();
    ShowDigitalPageOfModel();
    ShowPage(kOutputsPage);
    ShowPage(pageIndex);
    filled = true;
}

const CVelk1394& TSettingsDialog::Device() const { return *mixer.Device(); }

void TSettingsDialog::ReadLevels() {
    for (CRadioGroup* group : inputNominal) {
        int32_t level = 0;
        mixer.GetInputNominal(group->Tag(), level);
        group->SetItemIndex(level == kLevelMinus10 ? kMinus10Item : level);
    }
    for (CRadioGroup* group : outputNominal) {
        int32_t level = 0;
        mixer.GetOutputNominal(group->Tag(), level);
        group->SetItemIndex(level == wire::kOutputNominalMinus10Readback ? kMinus10Item : level);
    }
}

// One entry per offered source the interface can lock to, in button order;
// buttons and lamps of entries not in use are hidden. An interface with the
// internal clock only has nothing to choose: its lamp stays, its button goes.
void TSettingsDialog::FillClockEntries() {
    const uint32_t selectable = Device().ClockSources();
    clockEntryCount = 0;
    for (int32_t source : kOfferedSources) {
        if ((selectable >> source & 1u) == 0) continue;
        ClockEntry& entry = clockEntries[clockEntryCount++];
        entry.source = source;
        entry.mask = 1u << source;
        entry.button->setText(QString::fromLatin1(wire::kClockSourceNames[source]));
    }
    for (uint32_t i = 0; i < clockEntries.size(); ++i) {
        clockEntries[i].button->setVisible(i < clockEntryCount);
        clockEntries[i].lamp->setVisible(i < clockEntryCount);
    }
    if (selectable == 1u) clockEntries[0].button->hide();
}

void TSettingsDialog::ShowRatesOfModel() {
    const bool highRates = std::strcmp(Device().ModelName(), kEightChannelName) != 0;
    rateGroup->button(176400)->setVisible(highRates);
    rateGroup->button(192000)->setVisible(highRates);
}

void TSettingsDialog::ReadDigitalFormat() {
    int32_t flags = 0;
    mixer.GetFlags(flags);
    mixer.SetInterfaceFlags(uint32_t(flags));
    spdifFormat->SetItemIndex((mixer.InterfaceFlags() & wire::kFlagProfessional) != 0 ? 1 : 0);
}

// The range first, then the current size: moving the slider there reports
// the change, which shows the figure but sends nothing while filling.
void TSettingsDialog::ReadBufferSizes() {
    mixer.GetDriverInfo();
    sampleSlider->SetMax(int32_t(Device().MaxBufferSize()));
    sliderMaxLabel->setText(QString::number(int32_t(Device().MaxBufferSize())));
    sampleSlider->SetMin(int32_t(Device().MinBufferSize()));
    sliderMinLabel->setText(QString::number(int32_t(Device().MinBufferSize())));
    mixer.GetDriverInfo();
    sampleSlider->setValue(int32_t(Device().BufferSize()));
}

// The firmware shown is the newer of the two images the interface holds.
// There is no ASIO driver on this platform, so its version stays empty.
void TSettingsDialog::ShowVersions() {
    driverVersionLabel->setText(VersionWordText(Device().DriverVersion()));
    consoleVersionLabel->setText(platform::BuildVersion());
    asioVersionLabel->setText(QString());
    firmwareVersionLabel->setText(
        VersionWordText(std::max(Device().FirmwareVersion(), Device().FirmwareVersion2())));
}

// A model whose busses are all analog has no digital output to format.
void TSettingsDialog::ShowDigitalPageOfModel() {
    if (!layout.hasDigitalPage) return;
    const ModelInfo* model = FindModel(Device().ModelName());
    const bool digital = !model || model->busCount != model->analogOutputs;
    pageControl->setTabVisible(DigitalPage(), digital);
}

// A page that does not exist or is hidden leaves the current one.
void TSettingsDialog::ShowPage(int page) {
    if (page < 0 || page >= pageControl->count() || !pageControl->isTabVisible(page)) return;
    pageControl->setCurrentIndex(page);
}

int TSettingsDialog::EntryOfSource(int32_t source) const {
    for (uint32_t i = 0; i < clockEntryCount; ++i)
        if (clockEntries[i].source == source) return int(i);
    return -1;
}

void TSettingsDialog::RefreshClock(const uint8_t* meterReply) {
    detectedSources = DetectedSourcesOf(meterReply);
    int32_t source = kUnchanged, rate = kUnchanged;
    mixer.GetClock(source, rate);
    const int current = EntryOfSource(source);
    for (uint32_t i = 0; i < clockEntryCount; ++i) {
        ClockEntry& entry = clockEntries[i];
        if (int(i) == current) entry.button->setChecked(true);
        const bool detected = (detectedSources & entry.mask) != 0;
        entry.lamp->SetColour(detected ? CClockLamp::kDetected : CClockLamp::kAbsent);
        entry.button->setEnabled(detected);
        entry.button->update();
    }
    if (QAbstractButton* rateButton = rateGroup->button(rate)) rateButton->setChecked(true);
}

void TSettingsDialog::SetOffline(bool offline) {
    for (int page = 0; page < pageControl->count(); ++page) pageControl->widget(page)->setEnabled(!offline);
    if (offline)
        RefreshClock(nullptr);
    else
        ReadFromHardware();
}

// A source without a signal cannot be chosen: the button of the source
// last chosen here goes down again and nothing is sent.
void TSettingsDialog::InputClockButtonClick() {
    int down = -1;
    for (uint32_t i = 0; i < clockEntryCount && down < 0; ++i)
        if (clockEntries[i].button->isChecked()) down = int(i);
    if (down < 0) return;
    const ClockEntry& entry = clockEntries[size_t(down)];
    if ((detectedSources & entry.mask) != 0) {
        currentSource = entry.source;
        mixer.SetClock(currentSource, kUnchanged);
        return;
    }
    // With no entry for it, the button past the last one in use (hidden)
    // takes the press, so no visible source is down.
    const int previous = EntryOfSource(currentSource);
    clockEntries[size_t(previous >= 0 ? previous : int(clockEntryCount))].button->setChecked(true);
}

// Any rate may be asked for; the interface decides whether it can run at it.
void TSettingsDialog::RateClick(int32_t rate) { mixer.SetClock(kUnchanged, rate); }

void TSettingsDialog::InputNominalClick(CRadioGroup& group) {
    mixer.SetInputNominal(group.Tag(),
                          group.ItemIndex() == kMinus10Item ? kLevelMinus10 : kLevelPlus4);
}

void TSettingsDialog::OutputNominalClick(CRadioGroup& group) {
    mixer.SetOutputNominal(group.Tag(),
                           group.ItemIndex() == kMinus10Item ? kLevelMinus10 : kLevelPlus4);
}

// Buffer sizes are whole multiples of the driver's step: the slider is set
// back to the step below before the size is shown and, once the dialog is
// filled, sent.
void TSettingsDialog::SampleSliderChange(int value) {
    const int size = value / kBufferStep * kBufferStep;
    {
        const QSignalBlocker quiet(sampleSlider);
        sampleSlider->setValue(size);
    }
    samples->setText(QString::number(size));
    if (filled) mixer.SetBufferSize(size);
}

void TSettingsDialog::SpdifFormatClick() {
    mixer.ChangeFlag(wire::kFlagProfessional, spdifFormat->ItemIndex() == 1);
}

void TSettingsDialog::CloseButtonClick() {
    pageIndex = pageControl->currentIndex();
    accept();
}
