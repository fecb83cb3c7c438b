// The MIDI page over the engine's MIDI, with a controller emulated through
// the transport seam: Learn clicked, a desk control touched, a MIDI control
// moved, the binding listed (and in Mixquill.conf) and working the
// interface; its Remove button; Apply with no MIDI system. A picture of the
// page is written for a look.
#include "console/settings/midipage.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "console/midi/midicontrol.h"
#include "console/settings/midipagehost.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/midi/emulated_surface.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Param;
constexpr int32_t kUnity = 16777216;

class MidiPageTest : public testing::Test {
protected:
    MidiPageTest() {
        // The settings are redirected before anything is written, so the page and MidiControl
        // share a Mixquill.conf in the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.Path().string()));
        auto list = std::make_unique<CVelk1394List>(link);
        CVelk1394* device = list->GetDevice(0);
        EXPECT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        engine.Mixer().SelectBus(0);
        midi::MidiSettings s;
        s.mode = midi::SurfaceMode::Learn;
        // Learn mode is saved before the page is built, so the page starts with learn selected in
        // its mode box.
        midi::WriteMidiSettings(s);
        auto port = std::make_unique<testsupport::EmulatedSurface>(clock);
        controller = port.get();
        // MidiControl takes ownership of the emulated port. The test keeps a raw pointer to it for
        // sending, and the name passed here is the one the status label must show.
        midiControl.Attach(engine, s, std::move(port), "Emulated controller");
        // The page has no parent widget and works on the engine and MIDI through the host.
        page = std::make_unique<settings::TMidiPage>(nullptr, host);
        page->resize(460, 420);
        page->show();
    }
    // Destroys the page first, while the host, MidiControl and engine it was built over are still
    // alive.
    ~MidiPageTest() override { page.reset(); }
    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim.StateJson(), path).value_or(-1);
    }
    // Each list row holds a widget with a label for the binding and a Remove button. Both are
    // found as the first child of their type, and a row with no widget gives null.
    QPushButton* RemoveButton(int row) {
        QWidget* w = page->bindingList->itemWidget(page->bindingList->item(row));
        return w ? w->findChild<QPushButton*>() : nullptr;
    }
    QString RowText(int row) {
        QWidget* w = page->bindingList->itemWidget(page->bindingList->item(row));
        return w ? w->findChild<QLabel*>()->text() : QString();
    }

    testsupport::TempDir dir{"coralbeam-midi-page"};
    coralsim::Interface sim{coralsim::Model::CB8, "01-page", dir.Path() / "01-page.flash"};
    driver::InProcessLink link{{&sim}};
    testsupport::TestClock clock;
    engine::Engine engine;
    midi::MidiControl midiControl;
    testsupport::EmulatedSurface* controller = nullptr;
    settings::MidiPageHost host{engine, midiControl};
    std::unique_ptr<settings::TMidiPage> page;
};

TEST_F(MidiPageTest, TouchAControlThenMoveAMidiControlAndTheyAreBound) {
    EXPECT_EQ(page->modeBox->currentData().toString(), QStringLiteral("learn"));
    EXPECT_TRUE(page->statusLabel->text().contains(QStringLiteral("Emulated controller")));
    ASSERT_TRUE(page->learnButton->isEnabled());
    QTest::mouseClick(page->learnButton, Qt::LeftButton);
    EXPECT_TRUE(page->learnLabel->text().contains(QStringLiteral("Touch a control"))) << page->learnLabel->text().toStdString();
    EXPECT_EQ(page->learnButton->text(), QStringLiteral("&Cancel"));

    {  // the user moves input 3's fader on the desk
        mixer::MixerModel::OriginScope scope(engine.Mixer(), mixer::Origin::Desk);
        // This desk move is made under the desk origin, the touch the page's learn step is waiting
        // for.
        engine.Mixer().Write({Param::MonitorGain, 2, 0}, kUnity / 4);
    }
    QCoreApplication::processEvents();
    // The page's labels are refreshed by hand, with no timer running in the test.
    page->ShowState();
    EXPECT_TRUE(page->learnLabel->text().contains(QStringLiteral("/input/3/bus/1/fader")));
    // Six rising values on CC 7 make a 7-bit knob, which the row lists as cc7, channel 1, control
    // 7.
    for (uint8_t v = 10; v < 16; ++v) controller->Bytes({0xB0, 7, v});
    page->ShowState();
    ASSERT_EQ(page->bindingList->count(), 1);
    EXPECT_EQ(RowText(0), QStringLiteral("cc7 1 7 -> /input/3/bus/1/fader"));
    EXPECT_EQ(page->learnButton->text(), QStringLiteral("&Learn"));
    // The new binding has been saved by the time it is listed.
    ASSERT_EQ(midi::ReadMidiSettings().bindings.size(), 1u) << "kept in Mixquill.conf";

    controller->Bytes({0xB0, 7, 127});
    EXPECT_EQ(State("inputs.2.monitor.0.gain"), kUnity) << "the knob works the interface";

    // The short wait lets pending paint events run before the page is grabbed.
    QTest::qWait(10);
    // The screenshot directory comes from a build-time macro.
    const QString picture = QStringLiteral(CORALBEAM_SCREENSHOT_DIR "/midi-page.png");
    EXPECT_TRUE(page->grab().save(picture, "PNG")) << picture.toStdString();

    QPushButton* remove = RemoveButton(0);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(page->bindingList->count(), 0);
    EXPECT_TRUE(midi::ReadMidiSettings().bindings.empty()) << "removed from Mixquill.conf";
    controller->Bytes({0xB0, 7, 0});
    // The gain stays at kUnity after the knob goes to 0, so the binding is gone from the running
    // surface too.
    EXPECT_EQ(State("inputs.2.monitor.0.gain"), kUnity) << "the knob moves nothing now";
}

TEST_F(MidiPageTest, ApplyWithNoMidiSystemSaysSoAndRunsWithout) {
    // JACK clients are pointed at a server name that does not exist, so opening the JACK API
    // fails.
    setenv("JACK_DEFAULT_SERVER", "coralbeam-test-nobody-here", 1);
    page->modeBox->setCurrentIndex(page->modeBox->findData(QStringLiteral("mackie")));
    page->apiBox->setCurrentIndex(page->apiBox->findData(QStringLiteral("jack")));
    QTest::mouseClick(page->applyButton, Qt::LeftButton);
    EXPECT_TRUE(page->statusLabel->text().contains(QStringLiteral("JACK"))) << page->statusLabel->text().toStdString();
    // A failed Apply leaves MIDI stopped and Learn disabled, but the chosen mode is still saved.
    EXPECT_FALSE(midiControl.Running());
    EXPECT_FALSE(page->learnButton->isEnabled());
    EXPECT_EQ(midi::ReadMidiSettings().mode, midi::SurfaceMode::Mackie) << "kept for the next start";
}

}  // namespace
