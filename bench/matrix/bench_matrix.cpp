// The matrix window of a CB12 (12 inputs and 12 pipes by 12 busses, and the
// bus row) over a coralsim daemon of its own: the paint of one changed
// cell, and the time from a change of the model to that cell's repaint,
// each against a whole redraw of the window measured in the same run.
#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include "bench/support/ratio_reporter.h"
#include "console/engine/engine.h"
#include "console/matrix/matrixview.h"
#include "console/matrix/matrixwindow.h"
#include "console/units/gainunits.h"
#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "tests/tools/sim_daemon.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::Engine* theEngine = nullptr;
matrix::MatrixWindow* theWindow = nullptr;
// When the model last announced the benchmark's cell.
Clock::time_point announced;

constexpr matrix::Spot kCell{2, 4};

// The floor: the whole window drawn again, every cell and header and the
// line under them.
void BM_WholeWindowRedraw(benchmark::State& state) {
    matrix::MatrixView& view = theWindow->View();
    for (auto _ : state) {
        const int before = view.PaintCount();
        view.viewport()->update();
        theWindow->repaint();
        if (view.PaintCount() == before || view.LastPainted() != QRegion(view.viewport()->rect())) {
            state.SkipWithError("the grid was not drawn whole");
            break;
        }
    }
}

// The grid alone drawn again (what a repaint of every cell costs).
void BM_WholeGridRedraw(benchmark::State& state) {
    QWidget* port = theWindow->View().viewport();
    for (auto _ : state) port->repaint();
}

// What a change costs to draw: its cell's rectangle, painted.
void BM_OneCellRepaint(benchmark::State& state) {
    matrix::MatrixView& view = theWindow->View();
    const QRect cell = view.CellRect(kCell);
    for (auto _ : state) view.viewport()->repaint(cell);
    state.counters["painted px"] = double(cell.width() * cell.height());
}

// From the model's announcement of a changed cell (a gain set through the
// model, as the desk, a remote or the read-back sets it) to the end of that
// cell's repaint, through the event loop.
void BM_ChangeToCellRepaint(benchmark::State& state) {
    matrix::MatrixView& view = theWindow->View();
    mixer::MixerModel& mixer = theEngine->Mixer();
    const mixer::Cell cell = *view.Cells().Gain(kCell);
    QApplication::processEvents();
    for (auto _ : state) {
        // Another value each time, whatever the run before left.
        const int32_t to = mixer.Value(cell) == gain::DbToLinear(-6) ? gain::DbToLinear(-12) : gain::DbToLinear(-6);
        const int before = view.PaintCount();
        if (!mixer.Write(cell, to)) {
            state.SkipWithError("the interface took no write");
            break;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (view.PaintCount() == before && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto painted = Clock::now();
        if (view.PaintCount() == before) {
            state.SkipWithError("the cell was not repainted within a second");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - announced).count());
        if (view.LastPainted().boundingRect() != view.CellRect(kCell)) {
            state.SkipWithError("more than the changed cell was painted");
            break;
        }
    }
}

void PrintRatios(const benchsupport::RatioReporter& reporter) {
    const double whole = reporter.Median("BM_WholeWindowRedraw");
    if (whole <= 0) return;
    std::printf("\nMedian real time against a whole redraw of the window (%.0f ns):\n", whole);
    for (const std::string& name : reporter.Names())
        std::printf("  %-24s %10.0f ns  %6.3fx\n", name.c_str(), reporter.Median(name), reporter.Median(name) / whole);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    e2e::SimDaemon daemon;
    std::string error;
    if (!daemon.Start({"cb12"}, error)) {
        std::fprintf(stderr, "bench_matrix: no simulator: %s\n", error.c_str());
        return 1;
    }
    driver::SocketLink link(daemon.Directory());
    CVelk1394List list(link);
    if (list.Count() == 0) {
        std::fprintf(stderr, "bench_matrix: no interface\n");
        return 1;
    }
    engine::Engine engine;
    if (!engine.Open(list.GetDevice(0))) return 1;
    engine.StartSession();
    // Subscribed before the window: it hears each change just before the
    // matrix does.
    const mixer::Cell watched = {mixer::Param::MonitorGain, uint16_t(kCell.row), uint16_t(kCell.column)};
    mixer::Subscription clock = engine.Mixer().Subscribe([watched](const mixer::Change& change) {
        if (change.kind == mixer::Change::Kind::Cell && change.cell == watched) announced = Clock::now();
    });
    matrix::MatrixWindow window(engine);
    // Every cell in view, nothing scrolled away.
    window.show();
    window.FitWholeGrid();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_matrix: the window was not shown\n");
        return 1;
    }
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "bench_matrix: the window did not become active\n");
        return 1;
    }
    QApplication::processEvents();
    theEngine = &engine;
    theWindow = &window;
    std::printf("CB12 matrix: %d rows x %d columns, window %dx%d\n", window.View().Cells().Rows(),
                window.View().Cells().Columns(), window.width(), window.height());

    benchmark::RegisterBenchmark("BM_WholeWindowRedraw", BM_WholeWindowRedraw);
    benchmark::RegisterBenchmark("BM_WholeGridRedraw", BM_WholeGridRedraw);
    benchmark::RegisterBenchmark("BM_OneCellRepaint", BM_OneCellRepaint);
    benchmark::RegisterBenchmark("BM_ChangeToCellRepaint", BM_ChangeToCellRepaint)->UseManualTime();
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
