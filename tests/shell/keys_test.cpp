/*
 * Drives the console window of a simulated desk with keys and mouse clicks and checks what each
 * one selects or changes. Each test opens a form for one model through the ConsoleTest fixture. It
 * then reads back the displayed bus, the tab bar, the strips' fader bus indices, the window flags,
 * the caption and the files the form wrote.
 */
#include <QTest>

#include "console/controls/bmptabbar.h"
#include "console/controls/tinymeter.h"
#include "console/strips/bindings.h"
#include "platform/keystate.h"
#include "tests/shell/console_fixture.h"

namespace {

using shelltest::ConsoleTest;

struct FunctionKeyCase {
    coralsim::Model model;
    int key;
    int bus;  // the displayed bus after the key; -1: unchanged
};

class FunctionKeyTest : public ConsoleTest, public testing::WithParamInterface<FunctionKeyCase> {};

// The key goes to the focused fader first in a real desk: the window must
// see it before the fader does.
TEST_P(FunctionKeyTest, SelectsTheBusPairsTheModelHas) {
    const FunctionKeyCase c = GetParam();
    TConsoleForm& console = Open(c.model);
    // Bus 2 is the baseline that the rows with -1 must still show after the key.
    console.SelectBus(2);
    QWidget* focused = console.MasterSection()->faders[0];
    QTest::keyClick(focused, Qt::Key(c.key));
    // For the F5 row on CB8 this is 8, so the tab is 4, input strip 0 is on bus 8 and the master's
    // right fader is on bus 9.
    const uint16_t expected = c.bus < 0 ? 2 : uint16_t(c.bus);
    EXPECT_EQ(expected, console.DisplayedBus());
    EXPECT_EQ(expected / 2, console.TabBar()->SelectedTab());
    EXPECT_EQ(expected, console.InputStrip(0).fader->busIndex);
    EXPECT_EQ(expected + 1, console.MasterSection()->faders[1]->busIndex);
}

// The rows fit bus = 2 × (n − 1) for Fn. F6 selects bus 10 on CB12 but is ignored on CB8, while F7
// on CB12 and F12 on CB8 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, FunctionKeyTest,
    testing::Values(FunctionKeyCase{coralsim::Model::CB8, Qt::Key_F1, 0},
                    FunctionKeyCase{coralsim::Model::CB8, Qt::Key_F5, 8},
                    FunctionKeyCase{coralsim::Model::CB8, Qt::Key_F6, -1},
                    FunctionKeyCase{coralsim::Model::CB8, Qt::Key_F12, -1},
                    FunctionKeyCase{coralsim::Model::CB12, Qt::Key_F6, 10},
                    FunctionKeyCase{coralsim::Model::CB12, Qt::Key_F7, -1}));

// An odd bus is taken as given, not rounded to its pair.
TEST_F(ConsoleTest, SelectBusTakesAnOddBusAsGiven) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    console.SelectBus(3);
    EXPECT_EQ(3, console.DisplayedBus());
    // The tab is the bus halved and truncated, so bus 3 gives tab 1.
    EXPECT_EQ(1, console.TabBar()->SelectedTab());
    EXPECT_EQ(3, console.InputStrip(5).fader->busIndex);
    // CB8 has no bus 10 (its F6 does nothing above), so this call leaves bus 3 shown.
    console.SelectBus(10);
    EXPECT_EQ(3, console.DisplayedBus());
}

TEST_F(ConsoleTest, AKeepsTheWindowOnTopAndTakesItBack) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    ASSERT_FALSE(console.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Shift stays held for the guard's whole scope, so the plain A click below also happens while
    // it is held; only the event's own modifiers differ.
    platform::ScopedHeldModifiers shift(Qt::ShiftModifier);
    QTest::keyClick(&console, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(1, console.AlwaysOnTop());
    EXPECT_TRUE(console.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing Qt window flags hides a visible window, so the test checks that the window is shown
    // again after each toggle.
    EXPECT_TRUE(console.isVisible());
    QTest::keyClick(&console, Qt::Key_A);
    EXPECT_EQ(0, console.AlwaysOnTop());
    EXPECT_FALSE(console.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(console.isVisible());
}

TEST_F(ConsoleTest, QuickSaveWithoutASessionNameDoesNothing) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    ASSERT_TRUE(console.CurrentSessionName().isEmpty());
    const QString caption = console.windowTitle();
    // F with no session name must not touch the caption, ask for any box, or write into the
    // programs folder.
    QTest::keyClick(&console, Qt::Key_F);
    EXPECT_EQ(caption, console.windowTitle());
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_TRUE(QDir(console.ProgramsFolder()).isEmpty());
}

TEST_F(ConsoleTest, QuickSaveWritesTheSessionFileAgain) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    const QString path = console.ProgramsFolder() + QStringLiteral("/take.CB8session");
    console.Mixer().SetSessionName(path.toStdString());
    // The caption is refreshed first, so the one compared afterwards already carries the session
    // name.
    console.UpdateCaption();
    const QString caption = console.windowTitle();
    QTest::keyClick(console.MasterSection()->faders[0], Qt::Key_F);
    EXPECT_EQ(caption, console.windowTitle());
    EXPECT_EQ(8192, QFileInfo(path).size());
}

TEST_F(ConsoleTest, AltF4ClosesAsTheUserDoes) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    console.MeterPing();
    platform::ScopedHeldModifiers alt(Qt::AltModifier);
    QTest::keyClick(&console, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(console.isVisible());
    EXPECT_FALSE(console.MeterTimerActive());
    EXPECT_TRUE(std::filesystem::exists(home.SettingsFile()));
}

// A tab click and a click on a small bus meter show that pair.
TEST_F(ConsoleTest, TabAndSmallMeterClicksSelectTheirPair) {
    TConsoleForm& console = Open(coralsim::Model::CB12);
    CTinyMeter* tiny = console.TinyMeter(3);
    QTest::mouseClick(tiny, Qt::LeftButton);
    // Small meter 3 stands for pair 3, whose left bus is 6.
    EXPECT_EQ(6, console.DisplayedBus());
    // The CB12 tab bar holds six equal tabs, so x = 5 × tabWidth + 20 lands inside the sixth tab:
    // pair 5, bus 10.
    const int tabWidth = console.TabBar()->width() / 6;
    QTest::mouseClick(console.TabBar(), Qt::LeftButton, {}, QPoint(tabWidth * 5 + 20, 30));
    EXPECT_EQ(10, console.DisplayedBus());
}

}  // namespace
