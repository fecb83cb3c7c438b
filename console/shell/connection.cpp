// The connection: an interface that stops answering the meter poll takes
// the desk offline, and the device list is then looked at until the same
// model is there again. Offline, the meters and lamps are dark, the caption
// says so, and every control is dimmed and takes no input; back online,
// the desk reads the interface again in the set-up's order and keeps its
// own names and gangs.
#include <QGraphicsOpacityEffect>
#include <cstring>
#include <exception>

#include "console/controls/bmpbutton.h"
#include "console/controls/metertables.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "console/sessions/sessionfiles.h"
#include "console/settings/settingsdialog.h"
#include "console/shell/consoleform.h"
#include "console/strips/bindings.h"
#include "device/velk1394.h"
#include "platform/messagebox.h"

namespace {

// How far an offline control is faded into the desk behind it. Buttons
// have their own disabled frame and are not faded.
constexpr qreal kOfflineOpacity = 0.35;

const QString kDisconnected = QStringLiteral(" - disconnected");

}  // namespace

void TConsoleForm::PollFailed() {
    if (++failedPolls >= kFailedPollsOffline && Online()) GoOffline();
}

void TConsoleForm::GoOffline() {
    mixer->SetOnline(false);
    connectionNote = kDisconnected;
    ShowMetersAtFloor();
    ShowDeskLive(false);
    if (TSettingsDialog* dialog = OpenSettingsDialog()) dialog->SetOffline(true);
    UpdateCaption();
    reconnectTimer.start(kReconnectIntervalMs);
}

// The list is built only from what the driver lists: an interface that is
// listed but does not answer (unplugged) costs one failed open.
void TConsoleForm::TryReconnect() {
    if (Online() || closed) return;
    std::unique_ptr<CVelk1394List> list;
    try {
        list = std::make_unique<CVelk1394List>(device->UsedLink());
    } catch (const std::exception&) {
        return;
    }
    // The interface enumerated last, as at start.
    CVelk1394* found = list->GetDevice(0);
    QString note = kDisconnected;
    if (found && (std::strcmp(found->ModelName(), model.name) != 0 ||
                  found->ModelCode() != modelCode)) {
        const QString name = QString::fromLatin1(found->ModelName()).trimmed();
        note = QStringLiteral(" - a %1 is connected; restart to use it")
                   .arg(name.isEmpty() ? QStringLiteral("another interface") : name);
        found = nullptr;
    }
    if (!found) {
        if (note != connectionNote) {
            connectionNote = note;
            UpdateCaption();
        }
        return;
    }
    found->Open();
    device->Close();
    device = found;
    mixer->SetDevice(found);
    sessionFiles->SetDevice(*found);
    // The earlier list goes once nothing uses its device.
    reconnectedList = std::move(list);
    reconnectTimer.stop();
    failedPolls = 0;
    connectionNote.clear();
    mixer->SetOnline(true);
    ReadBack();
    ShowDeskLive(true);
    if (TSettingsDialog* dialog = OpenSettingsDialog()) dialog->SetOffline(false);
    UpdateCaption();
    MeterPing();  // the meters run again at once
}

// What the set-up reads, in its order, but the names and gang states: the
// desk's are newer than the flash's.
void TConsoleForm::ReadBack() {
    int32_t flags = -1;
    if (mixer->GetFlags(flags) && flags != -1) mixer->SetInterfaceFlags(uint32_t(flags));
    int32_t source = -1, rate = -1;
    mixer->GetClock(source, rate);
    for (int channel = 0; channel < model.analogInputs; ++channel) {
        int32_t level = 0;
        mixer->GetInputNominal(channel, level);
    }
    for (int channel = 0; channel < model.analogOutputs; ++channel) {
        int32_t level = 0;
        mixer->GetOutputNominal(channel, level);
    }
    SelectBus(mixer->DisplayedBus());
    mixer->CountSolos();
}

void TConsoleForm::ShowDeskLive(bool live) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow()) continue;  // a dialog the desk owns
        control->setEnabled(live);
        if (dynamic_cast<CBmpButton*>(control)) continue;
        if (live) {
            control->setGraphicsEffect(nullptr);
        } else {
            auto* faded = new QGraphicsOpacityEffect(control);
            faded->setOpacity(kOfflineOpacity);
            control->setGraphicsEffect(faded);
        }
    }
}

void TConsoleForm::ShowMetersAtFloor() {
    for (int i = 0; i < model.inputStripCount; ++i)
        if (CPeakMeter* meter = inputStrips[size_t(i)].meter.get()) meter->SetPeak(meters::kFloorDb);
    for (CTinyMeter* tiny : tinyMeters)
        if (tiny) tiny->SetTinyMeter(meters::kFloorDb, meters::kFloorDb);
    for (auto& meter : masterSection->meters)
        if (meter) meter->SetPeak(meters::kFloorDb);
    for (int lamp = 0; lamp < 3; ++lamp) ShowLamp(lamp, false);
}

void TConsoleForm::ShowOfflineRefusal(const QString& text) {
    platform::ShowMessageBox({this, text, QString::fromLatin1(session::kErrorCaption),
                              QMessageBox::Warning, QMessageBox::Ok});
}

// ---------------------------------------------------------------- read-back

void TConsoleForm::CollectShownViews() {
    shownViews.clear();
    for (int i = 0; i < model.inputStripCount && i < kSlots; ++i) {
        CBusInStrip& strip = inputStrips[size_t(i)];
        if (!strip.fader) continue;
        shownViews.insert(shownViews.end(), {strip.panKnob, strip.solo, strip.mute, strip.fader});
    }
    for (CPipeOutStrip& strip : playbackStrips)
        if (strip.fader) shownViews.insert(shownViews.end(), {strip.mute, strip.fader});
    for (int side = 0; side < 2; ++side)
        if (masterSection->faders[side])
            shownViews.insert(shownViews.end(), {masterSection->faders[side], masterSection->mutes[side]});
}

// A few of the shown values a tick, so that the whole pair is read again
// within kRefreshTicks ticks; the view skips a control in the user's hand.
void TConsoleForm::RefreshDisplayedValues() {
    if (!refreshEnabled || shownViews.empty()) return;
    const size_t count = shownViews.size();
    const size_t perTick = std::min<size_t>((count + kRefreshTicks - 1) / kRefreshTicks,
                                            size_t(kMaxRefreshPerTick));
    for (size_t i = 0; i < perTick && Online(); ++i) {
        shownViews[refreshNext % count]->RefreshShown();
        refreshNext = (refreshNext + 1) % count;
    }
}
