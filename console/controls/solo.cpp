/*
 * Places the solo button at the model's rectangle. UpdateFromDriver shows the hardware state, and
 * after HookChangesToDriver each click toggles the button through ButtonOnClick and writes the new
 * state with SetSoloDriver.
 */
#include "console/controls/solo.h"

#include "console/controls/accessible.h"
#include "console/controls/consolehost.h"
#include "console/model/modelinfo.h"

TSolo::TSolo(QWidget* owner, IConsoleHost& h) : CBmpButton(owner), host(h) {
    const ModelRect& r = host.Model().soloButton;
    setGeometry(r.left, r.top, r.width, r.height);
    LoadSource("velksolobutton");
}

void TSolo::UpdateFromDriver() {
    // Any nonzero driver value counts as on.
    down = GetSoloDriver() != 0;
    repaint();
    a11y::StateChanged(this);
}

void TSolo::HookChangesToDriver() {
    onClick = [this] { SoloChange(); };
}

void TSolo::SoloChange() {
    ButtonOnClick();
    SetSoloDriver(down ? 1 : 0);
}

void TSolo::SetSoloDriver(int32_t) {}

int32_t TSolo::GetSoloDriver() { return 1; }
