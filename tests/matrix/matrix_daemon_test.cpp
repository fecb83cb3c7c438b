// The matrix over a coralsim daemon of the test's own, reached through its
// socket as the console reaches it, while coralctl changes the interface
// beside it: the change shows on the matrix within one whole pass of the
// read-back, a second's worth of meter ticks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "console/engine/engine.h"
#include "console/matrix/matrixview.h"
#include "console/matrix/matrixwindow.h"
#include "console/units/gainunits.h"
#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "tests/tools/json_lite.h"
#include "tests/tools/sim_daemon.h"

namespace {

TEST(MatrixOverTheDaemon, CoralctlSetMonitorGainShowsWithinASecondOfTicks) {
    e2e::SimDaemon daemon;
    std::string error;
    ASSERT_TRUE(daemon.Start({"cb12"}, error)) << error;
    driver::SocketLink link(daemon.Directory());
    CVelk1394List list(link);
    ASSERT_GT(list.Count(), 0u);
    engine::Engine engine;
    ASSERT_TRUE(engine.Open(list.GetDevice(0)));
    engine.StartSession();
    matrix::MatrixWindow window(engine);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    matrix::MatrixView& view = window.View();
    const matrix::Spot in3out5{2, 4};
    ASSERT_EQ(engine.Mixer().Value(*view.Cells().Gain(in3out5)), 0);

    const auto set = daemon.Coralctl({"set", "monitor-gain", "2", "4", "-6dB"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const int32_t sixDown = gain::DbToLinear(-6);
    const int paints = view.PaintCount();
    int ticks = 0;
    while (ticks < engine::Engine::kWatchedRefreshTicks && engine.Mixer().Value(*view.Cells().Gain(in3out5)) != sixDown) {
        engine.MeterPing();
        ++ticks;
    }
    EXPECT_EQ(engine.Mixer().Value(*view.Cells().Gain(in3out5)), sixDown);
    QApplication::processEvents();
    EXPECT_GT(view.PaintCount(), paints);
    EXPECT_EQ(view.LastPainted().boundingRect(), view.CellRect(in3out5));
    std::printf("shown after %d ticks of %d\n", ticks, engine::Engine::kWatchedRefreshTicks);
}

}  // namespace
