// A desk as the console window builds it: every input strip of the model,
// the two playback strips and the master section, bound to a simulated
// interface in this process through the mixer model, linked in gang pairs
// and switched to bus 0. Every request of the controls passes a tap, and the
// interface's state is there to read back.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/strips/bindings.h"
#include "console/strips/businstrip.h"
#include "console/strips/masterpanel.h"
#include "console/strips/pipeoutstrip.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/controls/fakehost.h"
#include "tests/support/tap_link.h"

namespace stripstest {

using testsupport::Request;
using testsupport::TapLink;

// The mixer operations that change the hardware.
inline bool IsWrite(const Request& r) {
    const wire::Op* writes[] = {&wire::op::kSetMonitorGain, &wire::op::kSetMonitorMute,
                                &wire::op::kSetMonitorSolo, &wire::op::kSetMonitorPan,
                                &wire::op::kSetPipeOutGain, &wire::op::kSetPipeOutMute,
                                &wire::op::kSetBusOutGain,  &wire::op::kSetBusOutMute};
    for (const wire::Op* op : writes)
        if (r.Is(*op)) return true;
    return false;
}

// The writes the controls sent through `tap`, in order.
inline std::vector<Request> Writes(const TapLink& tap) {
    std::vector<Request> out;
    for (const Request& r : tap.Blocks())
        if (IsWrite(r)) out.push_back(r);
    return out;
}

// The window: the model's background, so a screenshot shows each control
// on its artwork.
class DeskWindow : public QWidget {
public:
    explicit DeskWindow(uint32_t modelCode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background;
};

class Desk {
public:
    // `prepare` runs on the model record copy and on the interface before
    // any strip reads it.
    explicit Desk(uint32_t modelCode, const std::function<void(FakeHost&, CVelk1394&)>& prepare = {});
    ~Desk();

    // What the console's bus selection does: every strip, then the master.
    void SelectBus(uint16_t bus);

    int InputCount() const { return host.Model().inputStripCount; }
    // An integer of the interface's state, e.g. "inputs.3.monitor.4.gain".
    int64_t State(const std::string& path) const;

    FakeHost host;
    coralsim::Interface sim;
    driver::InProcessLink inProcess;
    TapLink tap;
    std::unique_ptr<CVelk1394List> list;
    CVelk1394* device = nullptr;
    // Made after `prepare` ran on the model record copy.
    std::unique_ptr<mixer::MixerModel> mixer;
    // The window before the strips: its children outlive the strips' meters.
    DeskWindow window;
    std::array<CBusInStrip, 16> inputs;
    std::array<CPipeOutStrip, 16> playback;
    std::unique_ptr<CMasterPanel> master;
};

// Sets every gain of the interface to unity, so every readout shows "0"
// and keeps the place its strip gave it.
void AllGainsAtUnity(CVelk1394& device, int channels);

}  // namespace stripstest
