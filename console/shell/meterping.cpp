// Each answered meter poll of the engine, drawn: twenty times a second,
// spread over the input strips' meters, the small bus meters, the master
// meters, the lamps and the clock lamps of an open settings dialog. The
// poll itself, the offline rule and the read-back are the engine's.
#include "console/units/metertables.h"
#include "console/controls/tinymeter.h"
#include "console/settings/settingsdialog.h"
#include "console/shell/consoleform.h"
#include "device/wire.h"

namespace {

constexpr int32_t kBlinkTicks = 10;  // the solo lamp's period in ticks
constexpr int32_t kBlinkOnFrom = 5;  // dark for the first half

int32_t Level(const uint8_t* reply, uint32_t index) {
    const auto word = int32_t(wire::GetWord(reply + wire::meters::kValues, index));
    return meters::DisplayLevel(word);
}

}  // namespace

void TConsoleForm::MetersPolled(const uint8_t* lastMeters) {
    const auto busses = uint32_t(model.busCount);
    for (int i = 0; i < model.inputStripCount; ++i)
        if (CPeakMeter* meter = inputStrips[size_t(i)].meter.get())
            meter->SetPeak(Level(lastMeters, busses + uint32_t(i)));
    for (int i = 0; i + 1 < model.inputStripCount; i += 2)
        if (CTinyMeter* tiny = tinyMeters[size_t(i / 2)])
            tiny->SetTinyMeter(Level(lastMeters, uint32_t(i)), Level(lastMeters, uint32_t(i + 1)));
    for (int side = 0; side < 2; ++side)
        if (CPeakMeter* meter = masterSection->meters[side].get())
            meter->SetPeak(Level(lastMeters, uint32_t(mixer->DisplayedBus() + side)));

    const uint32_t status = wire::GetWord(lastMeters, wire::meters::kStatusWord / 4);
    ShowLamp(1, (status & wire::meters::kMidiInBit) != 0);
    ShowLamp(2, (status & wire::meters::kMidiOutBit) != 0);
    ShowLamp(0, mixer->SoloCount() >= 1 && meterTick >= kBlinkOnFrom);

    if (TSettingsDialog* dialog = OpenSettingsDialog()) dialog->RefreshClock(lastMeters);
    if (++meterTick >= kBlinkTicks) meterTick = 0;
}
