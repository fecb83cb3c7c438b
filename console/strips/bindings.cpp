#include "console/strips/bindings.h"

#include "console/controls/consolehost.h"
#include "console/shell/modelinfo.h"

namespace {
constexpr int kBusOutMuteTop = 316;
}

void TMonitorPan::SetPanDriver(int32_t pan) {
    if (device) device->SetMonitorPan(inputIndex, busIndex, pan);
}

int32_t TMonitorPan::GetPanDriver() {
    int32_t pan = 0;
    if (device) device->GetMonitorPan(inputIndex, busIndex, pan);
    return pan;
}

TBusOutMute::TBusOutMute(QWidget* owner, IConsoleHost& host)
    : TMuteBinding(owner, host), pairMute(host.Model().busPairMute != 0) {
    move(x(), kBusOutMuteTop);
}

void TBusOutMute::SetMuteDriver(int32_t on) {
    TMuteBinding::SetMuteDriver(on);
    if (!pairMute || !device) return;
    device->SetBusOutMute(busIndex + 1, on);
}
