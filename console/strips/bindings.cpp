/*
 * Connects each bound control to the mixer model. Bind subscribes the view to cell changes.
 * ReadThrough and WriteThrough set own around the model call, so a change the view causes itself
 * is not shown back to it.
 */
#include "console/strips/bindings.h"

#include "console/model/deskgeometry.h"

namespace binding {

void CellView::Bind(mixer::MixerModel* model, std::function<mixer::Cell()> shown,
                    std::function<void(int32_t)> shower) {
    mixer = model;
    address = std::move(shown);
    show = std::move(shower);
    subscription.Reset();
    if (!mixer) return;
    subscription = mixer->Subscribe([this](const mixer::Change& c) {
        // The address is asked for again on each change, so a control that follows the displayed
        // bus matches its new cell without being bound again.
        if (!own && c.kind == mixer::Change::Kind::Cell && c.cell == address()) show(c.value);
    });
}

void CellView::RefreshShown() {
    if (mixer && address && !InHand()) mixer->Refresh(address());
}

int32_t CellView::ReadThrough(const mixer::Cell& cell) {
    if (!mixer) return 0;
    own = true;
    const int32_t value = mixer->Read(cell);
    own = false;
    return value;
}

void CellView::WriteThrough(const mixer::Cell& cell, int32_t value) {
    if (!mixer) return;
    own = true;
    const bool sent = mixer->Write(cell, value);
    own = false;
    if (!sent && show) show(mixer->Value(cell));
}

}  // namespace binding

TBusOutMute::TBusOutMute(QWidget* owner, IConsoleHost& host) : TMuteBinding(owner, host) {
    move(x(), desk::kBusOutMuteTop);
}

void TMonitorPan::Bind(mixer::MixerModel* model) {
    CellView::Bind(model, [this] { return Address(); }, [this](int32_t pan) { ShowPan(pan); });
}

void TMonitorPan::SetPanDriver(int32_t pan) { WriteThrough(Address(), pan); }

int32_t TMonitorPan::GetPanDriver() { return ReadThrough(Address()); }
