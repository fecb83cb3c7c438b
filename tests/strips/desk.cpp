/*
 * Builds the strips test desk: a fixed-size window that paints the model's background, and a Desk
 * that creates a simulated interface reached through an in-process link and a tap. The constructor
 * opens the first listed device, runs the optional `prepare` hook, then builds the mixer model and
 * names its channels. It then places the input strips, the playback pair and the master panel left
 * to right, and shows bus 0. State reads values back from the simulator's JSON, and
 * AllGainsAtUnity sets every gain through the device.
 */
#include "desk.h"

#include <QPainter>
#include <cstdio>
#include <stdexcept>

#include "console/model/modeltable.h"
#include "platform/bitmaps.h"
#include "tests/tools/json_lite.h"

namespace stripstest {

DeskWindow::DeskWindow(uint32_t modelCode) {
    const ModelLayout& layout = LayoutForModel(modelCode);
    setFixedSize(layout.clientWidth, kClientHeight);
    // The background is optional; paintEvent falls back to dark grey whenever the image is null,
    // whether it was never given or failed to load.
    if (layout.background) background = platform::LoadBitmap(QString::fromLatin1(layout.background));
}

void DeskWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background.isNull())
        painter.fillRect(rect(), Qt::darkGray);
    else
        painter.drawImage(0, 0, background);
}

namespace {

coralsim::Model SimModel(uint32_t code) {
    // Any code other than CB12 simulates a CB8.
    return code == wire::kModelCodeCB12 ? coralsim::Model::CB12 : coralsim::Model::CB8;
}

}  // namespace

Desk::Desk(uint32_t modelCode, const std::function<void(FakeHost&, CVelk1394&)>& prepare)
    : host(modelCode),
      sim(SimModel(modelCode), "strips"),
      inProcess({&sim}),
      tap(inProcess),
      list(std::make_unique<CVelk1394List>(tap)),
      window(modelCode) {
    device = list->GetDevice(0);
    if (!device) throw std::runtime_error("the simulated interface is not listed");
    device->Open();
    // Runs before the mixer model exists, so whatever the hook changes is what the model and
    // strips first read.
    if (prepare) prepare(host, *device);
    const ModelInfo& model = host.Model();
    mixer = std::make_unique<mixer::MixerModel>(device, model);
    char name[32];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(name, sizeof name, "IN %d", i + 1);
        mixer->SetInputName(i, name);
        std::snprintf(name, sizeof name, "PLAY %d", i + 1);
        mixer->SetPipeName(i, name);
        std::snprintf(name, sizeof name, "OUT %d", i + 1);
        mixer->SetBusName(i, name);
    }
    // Strip n starts at n * stripPitch, so after the input loop x equals inputStripCount *
    // stripPitch.
    int x = 0;
    for (int input = 0; input < model.inputStripCount; ++input, x += model.stripPitch)
        inputs[size_t(input)].CreateControls(&window, host, *mixer, x, uint16_t(input));
    // Links strips 0/1, 2/3 and so on, each in both directions.
    for (int input = 0; input < model.inputStripCount; input += 2) {
        inputs[size_t(input)].LinkPartner(inputs[size_t(input) + 1]);
        inputs[size_t(input) + 1].LinkPartner(inputs[size_t(input)]);
    }
    x += model.inputGap;
    playback[0].CreateControls(&window, host, *mixer, x, false, 0);
    playback[1].CreateControls(&window, host, *mixer, x + model.stripPitch, false, 1);
    playback[0].LinkPartner(playback[1]);
    playback[1].LinkPartner(playback[0]);
    x += 2 * model.stripPitch + model.masterOffset;
    master = std::make_unique<CMasterPanel>(x, &window, host, *mixer);
    SelectBus(0);
    window.show();
    // Drops the requests made while building, so a test's tap holds only the requests of its own
    // steps.
    tap.Clear();
}

Desk::~Desk() = default;

void Desk::SelectBus(uint16_t bus) {
    for (int input = 0; input < InputCount(); ++input) inputs[size_t(input)].SetDisplayedBus(bus);
    playback[0].SetDisplayedBus(bus);
    // The right playback strip shows the next pipe, so SelectBus(2) shows pipes 2 and 3.
    playback[1].SetDisplayedBus(uint16_t(bus + 1));
    master->SetDisplayedBus(bus);
}

int64_t Desk::State(const std::string& path) const {
    const std::optional<int64_t> value = testjson::IntAt(sim.StateJson(), path);
    // A missing path throws instead of reading as zero.
    if (!value) throw std::runtime_error("no " + path + " in the interface's state");
    return *value;
}

void AllGainsAtUnity(CVelk1394& device, int channels) {
    for (int a = 0; a < channels; ++a) {
        device.SetPipeOutGain(a, wire::kUnityGain);
        device.SetBusOutGain(a, wire::kUnityGain);
        for (int b = 0; b < channels; ++b) device.SetMonitorGain(a, b, wire::kUnityGain);
    }
}

}  // namespace stripstest
