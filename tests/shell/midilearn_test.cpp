// Ctrl+L on the desk with MIDI learn on: the next control touched is bound
// to the next MIDI control moved (a controller emulated through the
// transport seam), which then moves the desk's fader and the interface.
#include <QTest>
#include <memory>
#include <string>

#include "console/controls/bmpfader.h"
#include "console/midi/midicontrol.h"
#include "console/strips/bindings.h"
#include "tests/midi/emulated_surface.h"
#include "tests/shell/console_fixture.h"
#include "tests/tools/json_lite.h"

namespace {

using shelltest::ConsoleTest;

TEST_F(ConsoleTest, CtrlLBindsTheNextControlTouchedToTheNextMidiControlMoved) {
    TConsoleForm& form = Open(coralsim::Model::CB8);
    ASSERT_TRUE(setUpOk);
    testsupport::TestClock clock;
    auto port = std::make_unique<testsupport::EmulatedSurface>(clock);
    testsupport::EmulatedSurface& controller = *port;
    midi::MidiSettings settings;
    settings.mode = midi::SurfaceMode::Learn;
    form.Midi().Attach(form.Engine(), settings, std::move(port), "Emulated controller");
    form.show();

    CBmpFader& fader = *form.InputStrip(0).fader;
    QTest::keyClick(&fader, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(form.Midi().Learn()->LearnState(), midi::LearnSurface::State::WaitingForDesk);
    // Touch: a drag of the first input's fader (ganged with the second by
    // default: both move).
    const int from = fader.Position() + 5;
    QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, from));
    QTest::mouseMove(&fader, QPoint(13, from + 10));
    QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, from + 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.Midi().Learn()->LearnState(), midi::LearnSurface::State::WaitingForMidi);
    for (uint8_t v = 20; v < 26; ++v) controller.Bytes({0xB0, 7, v});
    ASSERT_EQ(form.Midi().Learn()->Bindings().size(), 1u);
    EXPECT_EQ(form.Midi().Learn()->Bindings()[0].address, "/input/1/bus/1/fader");

    controller.Bytes({0xB0, 7, 127});
    EXPECT_EQ(testjson::IntAt(sim->Sim().StateJson(), "inputs.0.monitor.0.gain").value_or(-1), 16777216);
    EXPECT_EQ(fader.GainLinear(), 16777216) << "the desk's fader follows";
}

}  // namespace
