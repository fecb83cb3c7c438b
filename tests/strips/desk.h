// A desk as the console window builds it: every input strip of the model,
// the two playback strips and the master section, bound to a simulated
// interface in this process, linked in gang pairs and switched to bus 0.
// Every request of the controls passes a tap, and the interface's state is
// there to read back.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/strips/bindings.h"
#include "console/strips/businstrip.h"
#include "console/strips/masterpanel.h"
#include "console/strips/pipeoutstrip.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tap_link.h"
#include "tests/controls/fakehost.h"

namespace stripstest {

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
    ConsoleNames names;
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
