#include "console/controls/mute.h"

#include "console/controls/accessible.h"
#include "console/controls/consolehost.h"
#include "console/controls/gang.h"
#include "console/model/modelinfo.h"
#include "platform/keystate.h"

TMute::TMute(QWidget* owner, IConsoleHost& h) : CBmpButton(owner), host(h) {
    const ModelRect& r = host.Model().muteButton;
    setGeometry(r.left, r.top, r.width, r.height);
    LoadSource("velkmutebutton");
}

void TMute::UpdateFromDriver() {
    down = GetMuteDriver() != 0;
    repaint();
    a11y::StateChanged(this);
}

void TMute::HookChangesToDriver() {
    onClick = [this] { MuteChange(); };
}

bool TMute::GangEngaged() const { return gangButton && gangButton->Engaged(); }

bool TMute::LinkOn() const {
    if (!host.Model().HasGangButtons() || !partner || !gangButton) return false;
    // Shift held at the click inverts the link for that click.
    return GangEngaged() != platform::ShiftHeld();
}

void TMute::MuteChange() {
    ButtonOnClick();
    SetMuteDriver(down ? 1 : 0);
    if (!follow || !LinkOn()) return;
    // The partner takes this mute's state (not a toggle), so two mutes that
    // differed become equal; it does not carry its own partner.
    partner->follow = false;
    partner->down = down;
    partner->repaint();
    a11y::StateChanged(partner);
    partner->SetMuteDriver(down ? 1 : 0);
    partner->follow = true;
}

void TMute::SetMuteDriver(int32_t) {}

int32_t TMute::GetMuteDriver() { return 1; }
