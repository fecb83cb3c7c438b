// The Clock page: which source buttons a clock-source mask gives, pressing
// a source with and without a signal, the lamps following the meter tick,
// and the rate buttons of each model.
#include <QAbstractButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/settings/clocklamp.h"
#include "console/settings/radiogroup.h"
#include "platform/dialogs.h"
#include "tests/settings/settings_bench.h"

using namespace settingstest;
using coralsim::Model;

namespace {

// Indexed together with kLamps, so slot i's button and lamp are judged as one source position.
const char* const kButtons[] = {"InternalButton", "ClockButton1", "ClockButton2", "ClockButton3",
                                "ClockButton4"};
const char* const kLamps[] = {"InternalLed", "ClockLed1", "ClockLed2", "ClockLed3", "ClockLed4"};

// Bits of a clock-source mask as the simulator and Rewrites take them: the internal source is bit
// 0, word clock bit 2 and S/PDIF bit 3.
constexpr uint32_t kInternal = 1u << 0, kWord = 1u << 2, kSpdif = 1u << 3;

// ---------------------------------------------------------------- masks

struct MaskCase {
    const char* name;
    Model model;
    std::optional<uint32_t> clockSources;  // none: the simulator's own
    std::vector<std::string> buttons;       // captions of the buttons shown, from the first
    int lamps;                              // lamps shown, from the first
};

// Lets gtest print a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// Buttons fill the slots in order whatever their object names. In "no internal clock" the slot
// named InternalButton carries the caption Word. With only the internal clock, no button is shown
// at all, yet its lamp stays.
const MaskCase kMaskCases[] = {
    {"CB8 as built: 1394 and ADAT not offered", Model::CB8, std::nullopt,
     {"Internal", "Word", "SPDIF"}, 3},
    {"internal word and S/PDIF", Model::CB12, kInternal | kWord | kSpdif,
     {"Internal", "Word", "SPDIF"}, 3},
    {"CB12 as built", Model::CB12, std::nullopt, {"Internal", "Word"}, 2},
    {"internal clock only keeps its lamp", Model::CB8, kInternal, {}, 1},
    {"no internal clock", Model::CB8, kWord | kSpdif, {"Word", "SPDIF"}, 2},
};

class ClockMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ClockMask, ShowsOneButtonAndLampPerOfferedSource) {
    const MaskCase& c = GetParam();
    // Rewrites changes the source mask the simulator reports before the dialog reads it; nullopt
    // leaves the simulator's own mask.
    SettingsBench bench(c.model, Rewrites{.clockSources = c.clockSources});
    bench.Open();
    bench.GoTo(TSettingsDialog::kClockPage);
    for (int i = 0; i < 5; ++i) {
        auto* button = bench.Find<QAbstractButton>(kButtons[i]);
        auto* lamp = bench.Find<CClockLamp>(kLamps[i]);
        ASSERT_TRUE(button && lamp);
        // A slot counts as shown exactly when its index is below the number of expected captions.
        // With two captions, slots 0 and 1 are visible and slots 2 to 4 hidden.
        const bool shown = size_t(i) < c.buttons.size();
        EXPECT_EQ(button->isVisible(), shown) << kButtons[i];
        if (shown) {
            EXPECT_EQ(button->text().toStdString(), c.buttons[size_t(i)]);
        }
        EXPECT_EQ(lamp->isVisible(), i < c.lamps) << kLamps[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockMask, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- pressing a source

struct PressCase {
    const char* name;
    bool metersFailAtFill;
    uint32_t presentAtFill;
    const char* chosenFirst;     // a detected source pressed before, or null
    uint32_t presentAtPress;     // the signals when the press comes (no tick between)
    const char* pressed;
    const char* downAfter;
    int32_t sourceAfter;         // the interface's clock source at the end
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

// In the second case word clock was present at fill and chosen, then vanished before S/PDIF, never
// detected, is pressed. The press sends nothing and the earlier word clock, source 2, comes back
// down. In the third case the fill's meter read fails, so word clock counts as undetected although
// its signal is there at the press.
const PressCase kPressCases[] = {
    {"undetected source restores the internal clock", false, kInternal, nullptr, kInternal,
     "ClockButton1", "InternalButton", 0},
    {"undetected source restores the source chosen before", false, kInternal | kWord,
     "ClockButton1", kInternal, "ClockButton2", "ClockButton1", 2},
    {"no meter reply at fill detects nothing", true, kInternal | kWord, nullptr,
     kInternal | kWord, "ClockButton1", "InternalButton", 0},
};

class ClockPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(ClockPress, OfAnUndetectedSourceSendsNothing) {
    const PressCase& c = GetParam();
    SettingsBench bench(Model::CB8);
    bench.Sim().SetClockPresent(c.presentAtFill);
    if (c.metersFailAtFill) bench.Sim().InjectFailures(1);  // the fill's meter request
    bench.Open();
    if (c.chosenFirst) bench.Click(c.chosenFirst);
    // Counted after the optional first choice, so that choice's own SetClock is not among the
    // requests the press is judged by.
    const size_t sentBefore = bench.Tap().Sent(wire::op::kSetClock).size();
    // No Tick follows, so the dialog still holds the presence it read at fill, and the press is
    // judged against that rather than this new state.
    bench.Sim().SetClockPresent(c.presentAtPress);

    bench.Click(c.pressed);

    EXPECT_EQ(bench.Tap().Sent(wire::op::kSetClock).size(), sentBefore);
    EXPECT_TRUE(bench.Find<QAbstractButton>(c.downAfter)->isChecked());
    EXPECT_FALSE(bench.Find<QAbstractButton>(c.pressed)->isChecked());
    EXPECT_EQ(bench.State("clock.source"), c.sourceAfter);
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockPress, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return CaseName(info.param.name); });

struct ChooseCase {
    const char* name;
    Model model;
    const char* button;
    int32_t source;
};

void PrintTo(const ChooseCase& c, std::ostream* os) { *os << c.name; }

// Word clock is source 2 and S/PDIF source 3 on both models.
const ChooseCase kChooseCases[] = {
    {"CB8 word clock", Model::CB8, "ClockButton1", 2},
    {"CB8 S/PDIF", Model::CB8, "ClockButton2", 3},
    {"CB12 word clock", Model::CB12, "ClockButton1", 2},
};

class ClockChoose : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ClockChoose, ADetectedSourceIsSentKeepingTheRate) {
    const ChooseCase& c = GetParam();
    SettingsBench bench(c.model);
    // Every source is present at fill, so whichever button is pressed counts as detected.
    bench.Sim().SetClockPresent(kInternal | kWord | kSpdif);
    bench.Open();
    bench.Click(c.button);
    const auto sent = bench.Tap().Sent(wire::op::kSetClock);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params[0], c.source);
    // -1 in the rate position leaves the rate alone, so 48000 stays.
    EXPECT_EQ(sent[0].params[1], -1);
    EXPECT_EQ(bench.State("clock.source"), c.source);
    EXPECT_EQ(bench.State("clock.rate"), 48000);

    // And back to the internal clock, which always has a signal.
    bench.Click("InternalButton");
    // The internal source needs no detection, so its click goes through with nothing else changed.
    EXPECT_EQ(bench.State("clock.source"), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockChoose, ::testing::ValuesIn(kChooseCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- the meter tick

struct TickCase {
    const char* name;
    uint32_t present;
    int32_t hardwareSource;  // set on the interface from outside the dialog
    bool lit[3];             // Internal, Word, S/PDIF
    const char* down;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

// In "locked to word clock" the internal signal is absent, so its lamp is dark and its button
// disabled. ClockButton1 is still down because the hardware source is 2.
const TickCase kTickCases[] = {
    {"internal only", kInternal, 0, {true, false, false}, "InternalButton"},
    {"every source", kInternal | kWord | kSpdif, 3, {true, true, true}, "ClockButton2"},
    {"locked to word clock", kWord, 2, {false, true, false}, "ClockButton1"},
};

class ClockTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(ClockTick, LightsDetectedSourcesAndPutsTheHardwareSourceDown) {
    const TickCase& c = GetParam();
    SettingsBench bench(Model::CB8);
    bench.Open();
    bench.Sim().SetClockPresent(c.present);
    // Set straight on the device rather than through the dialog, so only the following tick can
    // bring the dialog up to date; -1 keeps the rate.
    ASSERT_TRUE(bench.Device().SetClock(c.hardwareSource, -1));
    bench.Tick();
    for (int i = 0; i < 3; ++i) {
        auto* lamp = bench.Find<CClockLamp>(kLamps[i]);
        const QColor expected = c.lit[i] ? CClockLamp::kDetected : CClockLamp::kAbsent;
        EXPECT_EQ(lamp->Colour(), expected) << kLamps[i];
        // The lamp is 6 by 6 pixels, so (3,3) lies inside it and shows the painted colour, not
        // only the stored one.
        EXPECT_EQ(lamp->grab().toImage().pixelColor(3, 3), expected) << kLamps[i] << " as drawn";
        EXPECT_EQ(bench.Find<QAbstractButton>(kButtons[i])->isEnabled(), c.lit[i]) << kButtons[i];
    }
    EXPECT_TRUE(bench.Find<QAbstractButton>(c.down)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Settings, ClockTick, ::testing::ValuesIn(kTickCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// The console's timer keeps running while the dialog is modal; a signal
// that appears is lit within a few ticks.
TEST(SettingsModal, LampsFollowTheConsoleTimerWhileOpen) {
    SettingsBench bench(Model::CB12);
    // Made and filled but not shown, so the first showing is the modal one, as in the console.
    TSettingsDialog& dialog = bench.Make();
    dialog.ReadFromHardware();
    QTimer meterTimer;
    // The test's own timer stands in for the console's meter timer; its ticks are delivered by the
    // event loop that ExecModal runs.
    QObject::connect(&meterTimer, &QTimer::timeout, [&] { bench.Tick(); });
    meterTimer.start(50);
    QColor wordLamp;
    platform::ScopedDialogAnswer answer([&](QDialog&) {
        bench.Sim().SetClockPresent(kInternal | kWord);
        // At 50 ms a tick, 200 ms lets about four ticks reach the dialog.
        QTest::qWait(200);
        // Read before the close, while the dialog is still modal.
        wordLamp = bench.Find<CClockLamp>("ClockLed1")->Colour();
        QTest::mouseClick(bench.Find<QAbstractButton>("CloseButton"), Qt::LeftButton);
    });
    EXPECT_EQ(platform::ExecModal(dialog), QDialog::Accepted);
    EXPECT_EQ(wordLamp, CClockLamp::kDetected);
}

// ---------------------------------------------------------------- rates

struct RateCase {
    const char* name;
    Model model;
    const char* button;
    int32_t rate;
    bool shown;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

// CB8 offers rates up to 96000; its 176400 and 192000 buttons exist but stay hidden.
const RateCase kRateCases[] = {
    {"CB8 44.1", Model::CB8, "Rate44", 44100, true},
    {"CB8 48", Model::CB8, "Rate48", 48000, true},
    {"CB8 88.2", Model::CB8, "Rate88", 88200, true},
    {"CB8 96", Model::CB8, "Rate96", 96000, true},
    {"CB8 176.4", Model::CB8, "Rate176", 176400, false},
    {"CB8 192", Model::CB8, "Rate192", 192000, false},
    {"CB12 44.1", Model::CB12, "Rate44", 44100, true},
    {"CB12 96", Model::CB12, "Rate96", 96000, true},
    {"CB12 176.4", Model::CB12, "Rate176", 176400, true},
    {"CB12 192", Model::CB12, "Rate192", 192000, true},
};

class RateButtons : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateButtons, OfTheModelSendTheirRateKeepingTheSource) {
    const RateCase& c = GetParam();
    SettingsBench bench(c.model);
    bench.Open();
    bench.GoTo(TSettingsDialog::kClockPage);
    auto* button = bench.Find<QAbstractButton>(c.button);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->isVisible(), c.shown);
    // A hidden button is not clicked, so its case ends after the visibility check.
    if (!c.shown) return;
    bench.Click(c.button);
    const auto sent = bench.Tap().Sent(wire::op::kSetClock);
    ASSERT_EQ(sent.size(), 1u);
    // -1 in the source position keeps the source, so the internal source 0 survives.
    EXPECT_EQ(sent[0].params[0], -1);
    EXPECT_EQ(sent[0].params[1], c.rate);
    EXPECT_EQ(bench.State("clock.rate"), c.rate);
    EXPECT_EQ(bench.State("clock.source"), 0);
    EXPECT_TRUE(button->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Settings, RateButtons, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return CaseName(info.param.name); });

struct HardwareRateCase {
    const char* name;
    Model model;
    int32_t rate;
    const char* down;
};

void PrintTo(const HardwareRateCase& c, std::ostream* os) { *os << c.name; }

const HardwareRateCase kHardwareRates[] = {
    {"CB12 at 192", Model::CB12, 192000, "Rate192"},
    {"CB12 at 88.2", Model::CB12, 88200, "Rate88"},
    {"CB8 at 44.1", Model::CB8, 44100, "Rate44"},
};

class HardwareRate : public ::testing::TestWithParam<HardwareRateCase> {};

TEST_P(HardwareRate, PutsItsButtonDownOnTheTick) {
    const HardwareRateCase& c = GetParam();
    SettingsBench bench(c.model);
    bench.Open();
    // -1 keeps the source, so only the rate changes behind the dialog's back.
    ASSERT_TRUE(bench.Device().SetClock(-1, c.rate));
    bench.Tick();
    EXPECT_TRUE(bench.Find<QAbstractButton>(c.down)->isChecked());
    // Rate48 matches the 48000 the interface had at open, so its button must have come up as
    // another went down.
    EXPECT_FALSE(bench.Find<QAbstractButton>("Rate48")->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Settings, HardwareRate, ::testing::ValuesIn(kHardwareRates),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace

// ---------------------------------------------------------------- offline

// The interface goes away while the dialog is open: no source shows as
// detected, nothing on any page takes a click, and nothing is sent; back
// online the dialog reads the interface again.
TEST(SettingsOffline, ShowsNoSourceAndSendsNothingUntilBack) {
    SettingsBench bench(Model::CB8);
    bench.Open();
    bench.GoTo(TSettingsDialog::kClockPage);
    bench.Tick();
    auto* internalLamp = bench.Find<CClockLamp>("InternalLed");
    ASSERT_TRUE(internalLamp);
    ASSERT_EQ(internalLamp->Colour(), CClockLamp::kDetected);

    // Both the mixer and the dialog are told. The tap is cleared afterwards, so any request
    // counted from here on came from the offline dialog.
    bench.Mixer().SetOnline(false);
    bench.Dialog().SetOffline(true);
    bench.Tap().Clear();
    for (const char* lamp : kLamps)
        EXPECT_EQ(bench.Find<CClockLamp>(lamp)->Colour(), CClockLamp::kAbsent) << lamp;
    auto* rate = bench.Find<QAbstractButton>("Rate96");
    const bool wasChecked = rate->isChecked();
    bench.Click("Rate96");
    auto* level = bench.Find<CRadioGroup>("InputNominal1");
    ASSERT_TRUE(level);
    const int levelShown = level->ItemIndex();
    // 1 - levelShown picks whichever of the two items is not selected, so the click would change
    // the level if it were taken.
    bench.Click(level->Item(1 - levelShown));
    EXPECT_EQ(levelShown, level->ItemIndex());
    EXPECT_TRUE(bench.Tap().Requests().empty()) << "an offline dialog sent a request";
    EXPECT_EQ(wasChecked, rate->isChecked()) << "an offline click changed the dialog";
    // Still the 48000 from before going offline.
    EXPECT_EQ(bench.State("clock.rate"), 48000);

    bench.Mixer().SetOnline(true);
    bench.Dialog().SetOffline(false);
    // The tick after coming back online reads the interface and relights the internal lamp.
    bench.Tick();
    EXPECT_EQ(internalLamp->Colour(), CClockLamp::kDetected);
    bench.GoTo(TSettingsDialog::kClockPage);
    bench.Click("Rate96");
    EXPECT_EQ(bench.State("clock.rate"), 96000);
}
