// The cost of one 20 Hz meter tick of a 12-channel desk: twelve input peak
// meters, the two master meters and six small bus meters, fed levels that
// move the way programme material does. The floor, measured in the same
// run, is the same tick with every meter redrawn whole.
#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include "console/controls/consolehost.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "console/model/modeltable.h"
#include "device/wire.h"

namespace {

class BenchHost : public IConsoleHost {
public:
    const ModelInfo& Model() const override { return modelTable[1]; }
    uint32_t ModelCode() const override { return wire::kModelCodeCB12; }
    void SelectBus(uint16_t) override {}
    CBmpTabBar* TabBar() override { return nullptr; }
    int32_t SoloCount() const override { return 0; }
    void GiveFocus(QWidget&) override {}
    void SettingsButtonClick() override {}
    void LoadButtonClick() override {}
    void SaveButtonClick() override {}
};

constexpr int kPeakMeters = 14;  // 12 inputs, 2 master busses
constexpr int kTinyMeters = 6;
constexpr int kChannels = kPeakMeters + 2 * kTinyMeters;
constexpr int kTicks = 1024;

// Per tick and channel a level in dB: a random walk with the occasional
// transient, as a peak meter sees music.
std::vector<std::array<int32_t, kChannels>> MakeLevels(bool moving) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> step(-6, 6), transient(0, 40);
    std::vector<std::array<int32_t, kChannels>> ticks(kTicks);
    std::array<int32_t, kChannels> level;
    level.fill(-30);
    for (auto& tick : ticks) {
        if (moving) {
            for (int32_t& l : level) {
                l = transient(random) == 0 ? -3 : l + step(random);
                l = std::clamp(l, -128, 0);
            }
        }
        tick = level;
    }
    return ticks;
}

struct Desk {
    Desk() {
        window.resize(885, 518);
        int x = 16;
        for (int i = 0; i < kPeakMeters; ++i, x += 54) {
            peaks.push_back(new CPeakMeter(&window));
            peaks.back()->move(x % 860, 253);
        }
        for (int j = 0; j < kTinyMeters; ++j) {
            tinies.push_back(new CTinyMeter(&window, host, j));
            tinies.back()->move(124 + 144 * j, 4);
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) std::abort();
    }
    void Tick(const std::array<int32_t, kChannels>& levels, bool whole) {
        for (int i = 0; i < kPeakMeters; ++i) {
            peaks[i]->SetPeak(levels[i]);
            if (whole) peaks[i]->repaint();
        }
        for (int j = 0; j < kTinyMeters; ++j) {
            tinies[j]->SetTinyMeter(levels[kPeakMeters + 2 * j], levels[kPeakMeters + 2 * j + 1]);
            if (whole) tinies[j]->repaint();
        }
    }
    BenchHost host;
    QWidget window;
    std::vector<CPeakMeter*> peaks;
    std::vector<CTinyMeter*> tinies;
};

void RunTicks(benchmark::State& state, bool moving, bool whole) {
    Desk desk;
    const auto levels = MakeLevels(moving);
    size_t tick = 0;
    for (auto _ : state) {
        desk.Tick(levels[tick], whole);
        tick = (tick + 1) % levels.size();
    }
    state.SetItemsProcessed(state.iterations());  // ticks
}

// The console's tick: each meter copies and repaints only the band that
// changed, and does nothing when its row did not.
void BM_MeterTick_Incremental(benchmark::State& state) { RunTicks(state, true, false); }
// Floor: the same levels, every meter redrawn whole every tick.
void BM_MeterTick_WholeRedraw(benchmark::State& state) { RunTicks(state, true, true); }
// Silence or a held level: no meter has anything to do.
void BM_MeterTick_Unchanged(benchmark::State& state) { RunTicks(state, false, false); }

BENCHMARK(BM_MeterTick_Incremental)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterTick_WholeRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeterTick_Unchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
