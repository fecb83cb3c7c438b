// The desk following the model: the displayed pair, and the connection.
// Offline (the engine's rule: three unanswered polls), the meters and lamps
// are dark, the caption says so, and every control is dimmed and takes no
// input; back online, the desk is live again and reads the interface as the
// engine's read-back switches it to its pair.
#include <QGraphicsOpacityEffect>

#include "console/controls/bmpbutton.h"
#include "console/controls/bmptabbar.h"
#include "console/units/metertables.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "console/sessions/sessionfiles.h"
#include "console/settings/settingsdialog.h"
#include "console/shell/consoleform.h"
#include "console/strips/bindings.h"
#include "platform/messagebox.h"

namespace {

// How far an offline control is faded into the desk behind it. Buttons
// have their own disabled frame and are not faded.
constexpr qreal kOfflineOpacity = 0.35;

}  // namespace

void TConsoleForm::FollowModel() {
    following = mixer->Subscribe([this](const mixer::Change& change) {
        using Kind = mixer::Change::Kind;
        if (change.kind == Kind::DisplayedBus) ShowBus(uint16_t(change.value));
    });
}

// Every control of the pair reads its cell again, in the desk's order.
void TConsoleForm::ShowBus(uint16_t bus) {
    if (!tabBar || !masterSection) return;  // not built yet
    tabBar->SetSelectedTab(bus / 2);
    for (int i = 0; i < model.inputStripCount; ++i) inputStrips[size_t(i)].SetDisplayedBus(bus);
    playbackStrips[0].SetDisplayedBus(bus);
    playbackStrips[1].SetDisplayedBus(uint16_t(bus + 1));
    masterSection->SetDisplayedBus(bus);
}

void TConsoleForm::ConnectionChanged(bool online) {
    if (!online) ShowMetersAtFloor();
    ShowDeskLive(online);
    if (online && sessionFiles) sessionFiles->SetDevice(*Device());
    if (TSettingsDialog* dialog = OpenSettingsDialog()) dialog->SetOffline(!online);
    UpdateCaption();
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
    if (masterSection)
        for (auto& meter : masterSection->meters)
            if (meter) meter->SetPeak(meters::kFloorDb);
    for (int lamp = 0; lamp < 3; ++lamp) ShowLamp(lamp, false);
}

void TConsoleForm::ShowOfflineRefusal(const QString& text) {
    platform::ShowMessageBox({this, text, QString::fromLatin1(session::kErrorCaption),
                              QMessageBox::Warning, QMessageBox::Ok});
}

// ---------------------------------------------------------------- the read-back's hand check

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

// The engine's read-back leaves a control in the user's hand alone.
bool TConsoleForm::InHand(const mixer::Cell& cell) const {
    for (binding::CellView* view : shownViews)
        if (view->Held() && view->Shown() == cell) return true;
    return false;
}
