#include "console/controls/panelbuttons.h"

#include <chrono>
#include <thread>

#include "console/controls/consolehost.h"
#include "console/model/deskgeometry.h"
#include "console/model/modelinfo.h"

namespace {
constexpr int kLoadRow = desk::kCommandStep;  // below the settings button
constexpr int kSaveRow = 56;
}  // namespace

TPanelButton::TPanelButton(QWidget* owner, IConsoleHost& h, int rowOffset, const char* resource)
    : CBmpButton(owner), host(h) {
    const ModelRect& r = host.Model().commandButtons;
    setGeometry(r.left, r.top + rowOffset, r.width, r.height);
    LoadSource(resource);
}

void TPanelButton::BtnMouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton || !isEnabled()) return;
    SetDown(true);
}

void TPanelButton::ButtonOnClick() {
    if (!isEnabled()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPressedMs));
    SetDown(false);
    RunAction();
}

// A press taken back by releasing away from the button runs nothing, and
// the button lets go so it does not stay drawn pressed.
void TPanelButton::ReleasedOutside() { SetDown(false); }

TSettingsButton::TSettingsButton(QWidget* owner, IConsoleHost& host)
    : TPanelButton(owner, host, 0, "velksettingsbutton") {}
void TSettingsButton::RunAction() { host.SettingsButtonClick(); }

TLoad::TLoad(QWidget* owner, IConsoleHost& host)
    : TPanelButton(owner, host, kLoadRow, "velkloadbutton") {}
void TLoad::RunAction() { host.LoadButtonClick(); }

TSave::TSave(QWidget* owner, IConsoleHost& host)
    : TPanelButton(owner, host, kSaveRow, "velksavebutton") {}
void TSave::RunAction() { host.SaveButtonClick(); }
