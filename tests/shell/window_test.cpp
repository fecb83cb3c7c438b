/*
 * Exercises the console window's own behaviour: the caption built from the model and the session
 * file name, the placement of the tab bar, tiny meters, panel buttons and lamps for each model,
 * the solo count at start, and what closing writes to flash and to the settings. It also covers
 * which interface start-up takes, the message boxes start-up shows, and the settings dialog's
 * position, remembered page and bitmap loading. Most tests open a window on a simulated interface
 * through the ConsoleTest fixture. The start-up tests run RunConsole on a recording or in-process
 * link, with message boxes answered by a script.
 */
#include <QTest>

#include "console/controls/bmptabbar.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/tinymeter.h"
#include "console/settings/settingsdialog.h"
#include "console/shell/startup.h"
#include "platform/bitmaps.h"
#include "platform/dialogs.h"

#include <QPushButton>
#include <QTabWidget>
#include "device/wire.h"
#include "sim/inprocess_link.h"
#include "tests/device/recording_link.h"
#include "tests/shell/console_fixture.h"

namespace {

using shelltest::ConsoleTest;

struct CaptionCase {
    coralsim::Model model;
    const char* sessionName;
    const char* caption;
};

class CaptionTest : public ConsoleTest, public testing::WithParamInterface<CaptionCase> {};

// The title is read only after an explicit UpdateCaption, so the test does not depend on setting
// the name refreshing the caption.
TEST_P(CaptionTest, ShowsTheModelAndTheSessionsFileName) {
    TConsoleForm& console = Open(GetParam().model);
    console.Mixer().SetSessionName(GetParam().sessionName);
    console.UpdateCaption();
    EXPECT_EQ(QString::fromUtf8(GetParam().caption), console.windowTitle());
}

// For "/home/eng/v1.2/mix", cutting at the last dot leaves "/home/eng/v1", and the part after the
// last separator is "v1". Both '/' and '\' count as separators, and a name with no dot, such as
// "Flash Settings", is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Names, CaptionTest,
    testing::Values(
        CaptionCase{coralsim::Model::CB8, "", "CoralBeam8 FireWire Console"},
        CaptionCase{coralsim::Model::CB8, "/home/eng/Documents/CoralBeam8 programs/Live set.CB8session",
                    "CoralBeam8 FireWire Console - Live set"},
        CaptionCase{coralsim::Model::CB8, "C:\\Sessions\\Live set.CB8session", "CoralBeam8 FireWire Console - Live set"},
        CaptionCase{coralsim::Model::CB12, "mix", "CoralBeam12 FireWire Console - mix"},
        // The last dot is cut first, even when it belongs to a folder.
        CaptionCase{coralsim::Model::CB12, "/home/eng/v1.2/mix", "CoralBeam12 FireWire Console - v1"},
        CaptionCase{coralsim::Model::CB12, "Flash Settings", "CoralBeam12 FireWire Console - Flash Settings"}));

// Expected pixel geometry for one model: the window width, the tab bar width and tab count, the x
// of each pair's tiny meter, and the x of the command column and of the lamps.
struct LayoutCase {
    coralsim::Model model;
    int clientWidth;
    int tabBarWidth;
    int tabCount;
    std::vector<int> tinyMeterLefts;
    int commandLeft;
    int lampLeft;
};

class LayoutTest : public ConsoleTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PlacesTheWindowsOwnControls) {
    const LayoutCase c = GetParam();
    TConsoleForm& console = Open(c.model);
    // Both models share a height of 518; only the width differs.
    EXPECT_EQ(QSize(c.clientWidth, 518), console.size());
    EXPECT_EQ(QRect(0, 0, c.tabBarWidth, 43), console.TabBar()->geometry());
    EXPECT_EQ(c.tabCount, console.TabBar()->TabCount());
    for (size_t pair = 0; pair < c.tinyMeterLefts.size(); ++pair)
        EXPECT_EQ(QPoint(c.tinyMeterLefts[pair], 4), console.TinyMeter(int(pair))->pos()) << pair;
    // Panel buttons are found by type among all descendants, and there must be exactly three of
    // them.
    std::vector<QRect> places;
    for (QWidget* child : console.findChildren<QWidget*>())
        if (dynamic_cast<TPanelButton*>(child)) places.push_back(child->geometry());
    ASSERT_EQ(3u, places.size());
    // Sorted by their top edge so that the row index matches the vertical order.
    std::sort(places.begin(), places.end(), [](QRect a, QRect b) { return a.top() < b.top(); });
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(QRect(c.commandLeft, 52 + 28 * row, 70, 24), places[size_t(row)]) << row;
    EXPECT_EQ(QRect(c.lampLeft, 100, 10, 10), console.LampRect(1));
    EXPECT_EQ(QRect(c.lampLeft, 120, 10, 10), console.LampRect(2));
    console.grab().save(QStringLiteral("/tmp/mixquill-%1.png").arg(c.tabCount == 5 ? "cb8" : "cb12"));
}

INSTANTIATE_TEST_SUITE_P(
    Models, LayoutTest,
    testing::Values(LayoutCase{coralsim::Model::CB8, 777, 760, 5, {124, 271, 418, 565, 712}, 572, 656},
                    LayoutCase{coralsim::Model::CB12, 885, 876, 6, {124, 268, 412, 556, 700, 850}, 680, 764}));

// Solos are counted on even busses only: the cell each pair mixes from.
TEST_F(ConsoleTest, CountsTheSolosThatAreOnAtStart) {
    // The simulated interface is replaced and given its solos before Reopen, so the new window
    // finds them already on.
    sim = std::make_unique<testsupport::SimInterface>(coralsim::Model::CB8);
    sim->Device()->SetMonitorSolo(3, 2, 1);
    sim->Device()->SetMonitorSolo(5, 3, 1);
    Reopen();
    // The solo on bus 2 is counted and the one on bus 3 is not, which gives 1.
    EXPECT_EQ(1, form->SoloCount());
}

// The close stores the session in flash only when the interface answered
// the last poll; the settings are written either way.
TEST_F(ConsoleTest, CloseSkipsTheFlashWhenTheInterfaceStoppedAnswering) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    // After the unplug, this MeterPing is the poll that goes unanswered.
    sim->Sim().Unplug();
    console.MeterPing();
    console.close();
    // The session sector still holds the erased word, so nothing was flashed.
    EXPECT_EQ(wire::kErasedWord, sim->Sim().FlashWord(wire::kSessionSector));
    EXPECT_TRUE(std::filesystem::exists(home.SettingsFile()));
}

TEST_F(ConsoleTest, CloseStoresTheSessionAndTheWindowsPlace) {
    TConsoleForm& console = Open(coralsim::Model::CB12);
    console.SelectBus(6);
    console.move(123, 234);
    // One answered poll just before the close, so the session goes to flash.
    console.MeterPing();
    console.close();
    // Closing stops the meter timer.
    EXPECT_FALSE(console.MeterTimerActive());
    EXPECT_EQ(2048u, sim->Sim().FlashWord(wire::kSessionSector));
    QSettings settings = home.Settings();
    settings.beginGroup("CoralBeam12");
    EXPECT_EQ(123, settings.value("Left").toInt());
    EXPECT_EQ(234, settings.value("Top").toInt());
    // The bus chosen by SelectBus(6) is what gets stored.
    EXPECT_EQ(6, settings.value("DisplayedBus").toInt());
    EXPECT_EQ(0, settings.value("Always on top").toInt());
    EXPECT_TRUE(settings.contains("Most recent session name"));
}

// ---- start-up

struct StartupCase {
    const char* name;
    // With a null name no driver is added, so the link enumerates nothing.
    const char* modelName;  // of the one interface; null: none
    uint32_t modelCode;
};

class StartupTest : public testing::TestWithParam<StartupCase> {
protected:
    shelltest::PrivateHome home;
};

TEST_P(StartupTest, AnInterfaceThisConsoleDoesNotKnowIsNoInterface) {
    const StartupCase c = GetParam();
    RecordingLink link;
    if (c.modelName) {
        FakeDriver& driver = link.Add("fake:0");
        // The name field is zeroed before the copy, so the stored name ends exactly where the
        // string does.
        std::memset(driver.caps.data() + wire::caps::kModelName, 0, wire::caps::kModelNameBytes);
        std::memcpy(driver.caps.data() + wire::caps::kModelName, c.modelName, std::strlen(c.modelName));
        driver.SetCapsWord(wire::caps::kModelCode, c.modelCode);
    }
    // Each box is answered Ok and its request is recorded for the checks below.
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest&) { return QMessageBox::Ok; });
    bool ran = false;
    StartupOptions options;
    options.whileRunning = [&](TConsoleForm&) { ran = true; };
    // In every case RunConsole returns 0 without ever running whileRunning. A name with a suffix,
    // or the right name with another code, is rejected just like no interface at all.
    EXPECT_EQ(0, RunConsole(link, options));
    EXPECT_FALSE(ran);
    ASSERT_EQ(1u, boxes.Requests().size());
    // The trailing two spaces belong to the expected text.
    EXPECT_EQ(QStringLiteral("No Velk FireWire Interfaces Detected  "), boxes.Requests()[0].text);
    EXPECT_EQ(QStringLiteral("VELK FireWire"), boxes.Requests()[0].caption);
    EXPECT_EQ(QMessageBox::Warning, boxes.Requests()[0].icon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupTest,
    testing::Values(StartupCase{"NoInterface", nullptr, 0},
                    StartupCase{"UnknownModel", "CoralBeam24", 0xCB24},
                    StartupCase{"NameWithASuffix", "CoralBeam8X", wire::kModelCodeCB8},
                    StartupCase{"KnownNameOtherCode", "CoralBeam8", 0xCB9}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// With two interfaces the console takes the one enumerated last.
TEST(Startup, TakesTheInterfaceEnumeratedLast) {
    shelltest::PrivateHome home;
    testsupport::TempDir flash;
    // Each interface gets its own flash file, so the test can tell which one the close wrote to.
    coralsim::Interface first(coralsim::Model::CB8, "01-cb8", flash.Path() / "a.flash");
    coralsim::Interface last(coralsim::Model::CB12, "02-cb12", flash.Path() / "b.flash");
    driver::InProcessLink link({&first, &last});
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest&) { return QMessageBox::Ok; });
    uint32_t code = 0;
    StartupOptions options;
    // Runs inside the console: it records the model, answers one poll and closes, so the close
    // writes the session.
    options.whileRunning = [&](TConsoleForm& console) {
        code = console.ModelCode();
        console.MeterPing();
        console.close();
    };
    EXPECT_EQ(0, RunConsole(link, options));
    EXPECT_EQ(wire::kModelCodeCB12, code);
    EXPECT_EQ(2048u, last.FlashWord(wire::kSessionSector));
    EXPECT_EQ(wire::kErasedWord, first.FlashWord(wire::kSessionSector));
}

TEST(Startup, MissingDocumentsFolderEndsTheSetUp) {
    shelltest::PrivateHome home;
    // An empty documents folder.
    platform::ScopedDocumentsFolder none{QString()};
    testsupport::SimInterface sim;
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest&) { return QMessageBox::Ok; });
    EXPECT_EQ(0, RunConsole(sim.Link(), {}));
    // The documents error comes first, and then the no-interface warning; RunConsole still returns
    // 0.
    ASSERT_EQ(2u, boxes.Requests().size());
    EXPECT_EQ(QStringLiteral("Can't find user documents folder  "), boxes.Requests()[0].text);
    EXPECT_EQ(QStringLiteral("Mixquill Error"), boxes.Requests()[0].caption);
    EXPECT_EQ(QStringLiteral("No Velk FireWire Interfaces Detected  "), boxes.Requests()[1].text);
}

}  // namespace

namespace {

using shelltest::ConsoleTest;

// The settings button opens the model's dialog on the command column, 10
// pixels below the window's top, on the page last left with Close; the
// meter poll keeps running while it is open.
TEST_F(ConsoleTest, SettingsButtonOpensTheModelsDialogAndKeepsItsPage) {
    TConsoleForm& console = Open(coralsim::Model::CB12);
    console.move(100, 50);
    QWidget* settingsButton = nullptr;
    for (QWidget* child : console.findChildren<QWidget*>())
        if (dynamic_cast<TSettingsButton*>(child)) settingsButton = child;
    ASSERT_NE(nullptr, settingsButton);

    int ticksWhileOpen = 0;
    QRect placed;
    QString title;
    // The scripted answer runs while the dialog is open, so the checks inside it see the console
    // in that state.
    platform::ScopedDialogAnswer answer([&](QDialog& dialog) {
        placed = QRect(dialog.pos(), dialog.size());  // the frame's place, as the window's
        title = dialog.windowTitle();
        EXPECT_EQ(static_cast<QWidget*>(&dialog), static_cast<QWidget*>(console.OpenSettingsDialog()));
        const int32_t tick = console.MeterTick();
        // Waiting three meter intervals while the dialog is open gives the poll timer time to
        // fire.
        QTest::qWait(3 * TConsoleForm::kMeterIntervalMs);
        // The tick counter wraps at 10, and the +10 keeps the difference non-negative across a
        // wrap.
        ticksWhileOpen = (console.MeterTick() - tick + 10) % 10;
        dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(3);
        // Closing with the Close button is what keeps page 3.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CloseButton")), Qt::LeftButton);
    });
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    ASSERT_EQ(1, answer.Answered());
    EXPECT_EQ(QStringLiteral("CoralBeam12 settings"), title);
    // For CB12 the command column starts at 680 and is 70 wide, so the dialog is centred on x +
    // 680 + 35.
    EXPECT_EQ(console.x() + 680 + 35 - placed.width() / 2, placed.left());
    EXPECT_EQ(console.y() + 10, placed.top());
    EXPECT_GT(ticksWhileOpen, 0);
    // No dialog is reported as open once it has closed.
    EXPECT_EQ(nullptr, console.OpenSettingsDialog());
    EXPECT_EQ(3, console.SettingsPage());

    // Closed by the window system: the page is not kept.
    platform::ScopedDialogAnswer reject([&](QDialog& dialog) {
        EXPECT_EQ(3, dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"))->currentIndex());
        dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        // A rejected dialog does not keep the page it was left on, here page 1.
        dialog.reject();
    });
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    EXPECT_EQ(3, console.SettingsPage());
}

// The console's start leaves the settings dialog's own bitmap (the About
// page's logo) alone; the dialog loads it when it first opens.
TEST_F(ConsoleTest, TheSettingsDialogsBitmapLoadsWhenItFirstOpens) {
    for (const auto& [model, background] : {std::pair{coralsim::Model::CB8, "cb8background"},
                                            std::pair{coralsim::Model::CB12, "cb12background"}}) {
        // The record of loaded bitmaps is cleared for each model, so only this window's loads are
        // counted.
        platform::ForgetLoadedBitmaps();
        TConsoleForm& console = Open(model);
        const QStringList atStart = platform::LoadedBitmaps();
        EXPECT_TRUE(atStart.contains(QLatin1String(background))) << background;
        EXPECT_FALSE(atStart.contains(QStringLiteral("velklogo"))) << background;

        platform::ScopedDialogAnswer close([](QDialog& dialog) { dialog.reject(); });
        console.SettingsButtonClick();
        ASSERT_EQ(1, close.Answered());
        QStringList opened = platform::LoadedBitmaps();
        // removeOne drops each bitmap loaded at start, so only the ones loaded by opening the
        // dialog are left, and that must be the logo alone.
        for (const QString& name : atStart) opened.removeOne(name);
        EXPECT_EQ(QStringList{QStringLiteral("velklogo")}, opened) << background;
    }
}

}  // namespace
