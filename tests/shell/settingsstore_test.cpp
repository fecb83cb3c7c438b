/*
 * Checks that SettingsStore keeps a model's window position, displayed bus, always-on-top flag and
 * session name in a QSettings group named after the model, and that it stops reading at the first
 * missing or non-numeric value. Each read case writes raw keys into a private home's settings and
 * then reads them with fixed defaults and a 1920 by 1080 desktop. The write test stores all five
 * values and reads them back. A last test opens the console window to check what it does with the
 * values it reads.
 */
#include "console/shell/settingsstore.h"

#include "tests/shell/console_fixture.h"

namespace {

using shelltest::ConsoleTest;
using shelltest::PrivateHome;

// QRect's right edge is 1919 and its bottom is 1079, so (1919, 1079) is the last point inside and
// x 1920 or y -1 falls outside.
const QRect kDesktop(0, 0, 1920, 1080);
// What Read returns for anything it did not read: position (20, 20), bus 0, not on top, empty
// session name.
const StoredConsole kDefaults{QPoint(20, 20), 0, 0, QString()};

struct ReadCase {
    const char* name;
    std::vector<std::pair<const char*, QVariant>> stored;  // in the CoralBeam8 group
    StoredConsole expected;
};

class SettingsReadTest : public testing::TestWithParam<ReadCase> {
protected:
    PrivateHome home;
};

TEST_P(SettingsReadTest, ReadsUntilTheFirstValueMissing) {
    {
        // The block destroys this QSettings, which writes its changes, before SettingsStore opens
        // the same file.
        QSettings settings = home.Settings();
        settings.beginGroup(QStringLiteral("CoralBeam8"));
        for (const auto& [key, value] : GetParam().stored) settings.setValue(QString::fromLatin1(key), value);
    }
    // Reading goes in order: Left, Top, DisplayedBus, Always on top, and then the session name.
    const StoredConsole read = SettingsStore("CoralBeam8").Read(kDefaults, kDesktop);
    const StoredConsole& expected = GetParam().expected;
    EXPECT_EQ(expected.position, read.position);
    EXPECT_EQ(expected.displayedBus, read.displayedBus);
    EXPECT_EQ(expected.alwaysOnTop, read.alwaysOnTop);
    EXPECT_EQ(expected.sessionName, read.sessionName);
}

// All five keys, with a position inside kDesktop, so every value is read back as stored.
const std::vector<std::pair<const char*, QVariant>> kAll = {
    {"Left", 300}, {"Top", 200}, {"DisplayedBus", 4}, {"Always on top", 1},
    {"Most recent session name", QStringLiteral("/music/Live set.CB8session")}};

// TopMissing keeps Left 5000 even though it lies outside the desktop, and then stops.
// EdgeBeyondTheDesktop resets the position to (20, 20) but still reads bus 2. NotANumber stops at
// "four", so the stored 1 for on-top is never read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTest,
    testing::Values(
        ReadCase{"FirstRun", {}, kDefaults},
        ReadCase{"AllFive", kAll, {QPoint(300, 200), 4, 1, QStringLiteral("/music/Live set.CB8session")}},
        ReadCase{"EdgeOnePixelInside", {{"Left", 1919}, {"Top", 1079}, {"DisplayedBus", 0}, {"Always on top", 0}},
                 {QPoint(1919, 1079), 0, 0, QString()}},
        ReadCase{"EdgeBeyondTheDesktop", {{"Left", 1920}, {"Top", -1}, {"DisplayedBus", 2}, {"Always on top", 0}},
                 {QPoint(20, 20), 2, 0, QString()}},
        ReadCase{"TopMissingKeepsTheLeftAsRead", {{"Left", 5000}, {"DisplayedBus", 4}, {"Always on top", 1}},
                 {QPoint(5000, 20), 0, 0, QString()}},
        ReadCase{"NotANumberEndsTheReading", {{"Left", 300}, {"Top", 200}, {"DisplayedBus", "four"}, {"Always on top", 1}},
                 {QPoint(300, 200), 0, 0, QString()}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SettingsStore, WritesAllFiveAndReadsThemBack) {
    PrivateHome home;
    const StoredConsole values{QPoint(640, 480), 6, 1, QStringLiteral("/music/mix.CB12session")};
    SettingsStore("CoralBeam12").Write(values);
    QSettings settings = home.Settings();
    // The keys are sorted so that only the set of keys is compared: exactly these five, and
    // nothing else, in this model's group.
    EXPECT_EQ(QStringList({"Always on top", "DisplayedBus", "Left", "Most recent session name", "Top"}),
              [&] { settings.beginGroup("CoralBeam12"); auto keys = settings.childKeys(); keys.sort(); return keys; }());
    const StoredConsole read = SettingsStore("CoralBeam12").Read(kDefaults, kDesktop);
    EXPECT_EQ(values.position, read.position);
    EXPECT_EQ(values.displayedBus, read.displayedBus);
    EXPECT_EQ(values.alwaysOnTop, read.alwaysOnTop);
    EXPECT_EQ(values.sessionName, read.sessionName);
    // The other model keeps its own values.
    const StoredConsole other = SettingsStore("CoralBeam8").Read(kDefaults, kDesktop);
    EXPECT_EQ(kDefaults.position, other.position);
    EXPECT_EQ(0, other.displayedBus);
}

// The window applies what it read: a bus the model lacks leaves pair 0.
TEST_F(ConsoleTest, StoredBusBeyondTheModelLeavesPairZero) {
    {
        QSettings settings = home.Settings();
        settings.beginGroup("CoralBeam8");
        for (const auto& [key, value] : kAll) settings.setValue(QString::fromLatin1(key), value);
        // Overwrites only the bus, so every other value still comes from kAll.
        settings.setValue("DisplayedBus", 12);
    }
    TConsoleForm& console = Open(coralsim::Model::CB8);
    EXPECT_EQ(0, console.DisplayedBus());
    EXPECT_EQ(QPoint(300, 200), console.pos());
    EXPECT_EQ(1, console.AlwaysOnTop());
    EXPECT_TRUE(console.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
