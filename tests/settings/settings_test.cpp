// The settings dialog's pages other than the clock: nominal levels, the
// driver buffer, the digital output format, versions; the order the
// interface is read in and the Digital page of a model without digital
// outputs.
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/settings/radiogroup.h"
#include "console/settings/slidebar.h"
#include "platform/buildversion.h"
#include "tests/settings/settings_bench.h"

using namespace settingstest;
using coralsim::Model;

namespace {

// Returns the text of the dialog's QLabel with that object name.
QString Text(SettingsBench& bench, const char* label) { return bench.Find<QLabel>(label)->text(); }

// ---------------------------------------------------------------- levels

struct LevelCase {
    // `group` is the radio group's object name, numbered from 1, while `channel` is zero-based, so
    // "InputNominal8" goes with channel 7.
    const char* name;
    Model model;
    const char* group;
    bool output;
    int channel;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

const LevelCase kLevelCases[] = {
    {"CB8 input 1", Model::CB8, "InputNominal1", false, 0},
    {"CB8 input 8", Model::CB8, "InputNominal8", false, 7},
    {"CB8 output 2", Model::CB8, "OutputNominal2", true, 1},
    {"CB8 output 8", Model::CB8, "OutputNominal8", true, 7},
    {"CB12 input 12", Model::CB12, "InputNominal12", false, 11},
    {"CB12 output 5", Model::CB12, "OutputNominal5", true, 4},
    {"CB12 output 12", Model::CB12, "OutputNominal12", true, 11},
};

class Levels : public ::testing::TestWithParam<LevelCase> {};

// Three clicks give exactly three sends: -10, +4, -10 go out as levels 2, 0, 2, with the
// zero-based channel as the first parameter.
TEST_P(Levels, SendTwoForMinus10AndZeroForPlus4) {
    const LevelCase& c = GetParam();
    SettingsBench bench(c.model);
    bench.Open();
    auto* group = bench.Find<CRadioGroup>(c.group);
    ASSERT_TRUE(group);
    const wire::Op& op = c.output ? wire::op::kSetOutputNominal : wire::op::kSetInputNominal;
    const std::string where = std::string(c.output ? "busses." : "inputs.") +
                              std::to_string(c.channel) + ".nominal";
    // As the interface reports "-10": an output as -2.
    const int64_t minus10 = c.output ? wire::kOutputNominalMinus10Readback : wire::kNominalMinus10;

    // Item 1 is "-10" and item 0 is "+4"; each click brings the button's page to the front first.
    bench.Click(group->Item(1));
    bench.Click(group->Item(0));
    bench.Click(group->Item(1));

    const auto sent = bench.Tap().Sent(op);
    ASSERT_EQ(sent.size(), 3u);
    const int32_t levels[] = {2, 0, 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].params[0], c.channel);
        EXPECT_EQ(sent[i].params[1], levels[i]);
    }
    // The simulator records what the interface would report: "busses.7.nominal" for output 8 holds
    // the output read-back value, not the 2 that was sent.
    EXPECT_EQ(bench.State(where.c_str()), minus10);
    EXPECT_EQ(group->ItemIndex(), 1);

    // A dialog opened afterwards reads it back as "-10".
    bench.Open();
    // A second Open re-reads the interface, so index 1 here comes from the device, not from the
    // earlier clicks.
    EXPECT_EQ(bench.Find<CRadioGroup>(c.group)->ItemIndex(), 1);
    // A neighbouring channel (2 for channel 0, 1 otherwise) must still read "+4", which shows that
    // only one channel changed.
    const std::string other = std::string(c.output ? "OutputNominal" : "InputNominal") +
                              (c.channel == 0 ? "2" : "1");
    EXPECT_EQ(bench.Find<CRadioGroup>(other.c_str())->ItemIndex(), 0);
}

// Test names come from CaseName, for example "CB8 output 2" becomes "CB8_output_2".
INSTANTIATE_TEST_SUITE_P(Settings, Levels, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- buffer size

TEST(BufferSize, FillingMovesTheSliderButSendsNothing) {
    // Filling without showing the dialog moves the slider to the driver's 256, yet no
    // set-buffer-size request goes out. Filling must not echo the slider change back to the
    // driver.
    SettingsBench bench(Model::CB8);
    bench.Make().ReadFromHardware();
    auto* slider = bench.Find<CSlideBar>("SampleSlider");
    EXPECT_EQ(slider->value(), 256);  // the simulated driver's size, not the form's 2048
    EXPECT_EQ(Text(bench, "samples"), QStringLiteral("256"));
    EXPECT_TRUE(bench.Tap().SentDriverFunction(wire::kFunctionSetBufferSize).empty());
    EXPECT_EQ(bench.State("bufferSize"), 256);
}

TEST(BufferSize, AValueBetweenStepsIsCutShownAndSent) {
    SettingsBench bench(Model::CB12);
    bench.Open();
    auto* slider = bench.Find<CSlideBar>("SampleSlider");
    // 1000 lies between steps of 32: 1000 / 32 = 31.25, so it is cut down to 31 * 32 = 992. One
    // send carries 992, and the slider and label show the same figure.
    slider->setValue(1000);  // where a drag was let go
    const auto sent = bench.Tap().SentDriverFunction(wire::kFunctionSetBufferSize);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params[0], 992);
    EXPECT_EQ(slider->value(), 992);
    EXPECT_EQ(Text(bench, "samples"), QStringLiteral("992"));
    EXPECT_EQ(bench.State("bufferSize"), 992);
}

TEST(BufferSize, KeysStepByTheDriversGranularity) {
    SettingsBench bench(Model::CB8);
    bench.Open();
    bench.GoTo(TSettingsDialog::kDriverPage);
    auto* slider = bench.Find<CSlideBar>("SampleSlider");
    slider->setFocus();
    // End goes to the maximum 2048, and Left steps one granule down to 2016 = 2048 - 32. Each key
    // press sends once.
    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_Left);
    const auto sent = bench.Tap().SentDriverFunction(wire::kFunctionSetBufferSize);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params[0], 2048);
    EXPECT_EQ(sent[1].params[0], 2016);
    EXPECT_EQ(bench.State("bufferSize"), 2016);
}

// A drag shows the figure as it goes and sends one size, where it ends.
TEST(BufferSize, ADragSendsOnceWhenLetGo) {
    SettingsBench bench(Model::CB8);
    bench.Open();
    bench.GoTo(TSettingsDialog::kDriverPage);
    auto* slider = bench.Find<CSlideBar>("SampleSlider");
    // The press lands on the handle at its current value. The moves then go 10 px at a time with
    // the left button held, as direct MouseMove events.
    const QPoint from(slider->PositionOf(slider->value()), 8);
    const QPoint to(slider->width() - 4, 8);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int x = from.x() + 10; x < to.x(); x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 8), slider->mapToGlobal(QPointF(x, 8)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    // The label is sampled mid-drag while nothing has been sent yet.
    const QString shownWhileDragging = Text(bench, "samples");
    EXPECT_TRUE(bench.Tap().SentDriverFunction(wire::kFunctionSetBufferSize).empty());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);

    const auto sent = bench.Tap().SentDriverFunction(wire::kFunctionSetBufferSize);
    ASSERT_EQ(sent.size(), 1u);
    // The exact figure depends on the slider's pixel width, so only a multiple of 32 above 1024 is
    // required, and the label must match it.
    EXPECT_GT(sent[0].params[0], 1024);
    EXPECT_EQ(sent[0].params[0] % 32, 0);
    EXPECT_EQ(Text(bench, "samples"), QString::number(sent[0].params[0]));
    EXPECT_NE(shownWhileDragging, QStringLiteral("256"));
}

struct RangeCase {
    const char* name;
    // The figures written into the driver information reply, against the slider range expected
    // from the form's 32 .. 2048.
    uint32_t minBuffer, maxBuffer;
    int sliderMin, sliderMax;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// The slider keeps a maximum only above its minimum and a minimum only
// below its maximum; the labels show what the driver said.
const RangeCase kRangeCases[] = {
    {"narrower range", 128, 1024, 128, 1024},
    {"maximum under the form's minimum is ignored", 64, 16, 64, 2048},
    {"minimum over the new maximum is ignored", 4096, 1024, 32, 1024},
};

class BufferRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BufferRange, ComesFromTheDriverRecord) {
    const RangeCase& c = GetParam();
    // For "maximum under the form's minimum", 16 is not above 32 or 64, so the maximum stays 2048.
    // For the third case, 4096 is not below 1024, so the minimum stays 32.
    SettingsBench bench(Model::CB8, Rewrites{.minBufferSize = c.minBuffer, .maxBufferSize = c.maxBuffer});
    bench.Open();
    auto* slider = bench.Find<CSlideBar>("SampleSlider");
    EXPECT_EQ(slider->minimum(), c.sliderMin);
    EXPECT_EQ(slider->maximum(), c.sliderMax);
    // The labels show the driver's figures even when the slider refused them.
    EXPECT_EQ(Text(bench, "SliderMinLabel"), QString::number(c.minBuffer));
    EXPECT_EQ(Text(bench, "SliderMaxLabel"), QString::number(c.maxBuffer));
}

INSTANTIATE_TEST_SUITE_P(Settings, BufferRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- digital format

TEST(DigitalFormat, SetsAndClearsBit1InTheConsolesCopyAndTheInterface) {
    SettingsBench bench(Model::CB8);
    // The device flags are set first and the console's copy is loaded with other bits. After Open,
    // the copy equals the device's, which shows that filling reads the flags.
    ASSERT_TRUE(bench.Device().SetFlags(wire::kFlagApplied));
    bench.Mixer().SetInterfaceFlags(0xDEAD0000);  // the console's copy is read afresh
    bench.Open();
    auto* format = bench.Find<CRadioGroup>("SpdifFormat");
    EXPECT_EQ(bench.Mixer().InterfaceFlags(), wire::kFlagApplied);
    EXPECT_EQ(format->ItemIndex(), 0);

    // Choosing Professional sends a set mask of 2 with a clear mask of 0. Going back sends a set
    // mask of 0 and a clear mask of 2. The console copy and the simulator follow each time.
    bench.Click(format->Item(1));
    EXPECT_EQ(bench.Mixer().InterfaceFlags(), wire::kFlagApplied | wire::kFlagProfessional);
    EXPECT_EQ(bench.State("flags"), wire::kFlagApplied | wire::kFlagProfessional);

    bench.Click(format->Item(0));
    EXPECT_EQ(bench.Mixer().InterfaceFlags(), wire::kFlagApplied);
    EXPECT_EQ(bench.State("flags"), wire::kFlagApplied);

    const auto sent = bench.Tap().Sent(wire::op::kSetClearFlags);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params[0], 2);  // set
    EXPECT_EQ(sent[0].params[1], 0);
    EXPECT_EQ(sent[1].params[0], 0);  // clear
    EXPECT_EQ(sent[1].params[1], 2);
}

TEST(DigitalFormat, ProfessionalIsReadBack) {
    SettingsBench bench(Model::CB8);
    ASSERT_TRUE(bench.Device().SetFlags(wire::kFlagProfessional));
    bench.Open();
    EXPECT_EQ(bench.Find<CRadioGroup>("SpdifFormat")->ItemIndex(), 1);
    EXPECT_EQ(bench.Mixer().InterfaceFlags(), wire::kFlagProfessional);
}

struct DigitalPageCase {
    const char* name;
    Model model;
    // When set, the capabilities reply reports this model name, so the CB8 simulator is found as a
    // model without digital outputs.
    std::optional<std::string> modelName;
    bool pageShown;
    const char* openedOn;  // asked to open on page 4
};

void PrintTo(const DigitalPageCase& c, std::ostream* os) { *os << c.name; }

// The CB8 form's Digital page is for models with busses beyond their
// analog outputs; the CB12 form has none.
const DigitalPageCase kDigitalPages[] = {
    {"CB8 with its digital pair", Model::CB8, std::nullopt, true, "Digital"},
    {"CB8 form on an all analog model", Model::CB8, std::string("CoralBeam12"), false, "Outputs"},
    {"CB12", Model::CB12, std::nullopt, false, "About"},
};

class DigitalPage : public ::testing::TestWithParam<DigitalPageCase> {};

TEST_P(DigitalPage, IsShownOnlyWithDigitalOutputs) {
    const DigitalPageCase& c = GetParam();
    SettingsBench bench(c.model, Rewrites{.modelName = c.modelName});
    // The page is asked for before filling, so it is resolved once ReadFromHardware has decided
    // which tabs are visible. Page 4 is Digital on the CB8 form, falls back to Outputs when that
    // tab is hidden, and is About on the CB12 form.
    TSettingsDialog& dialog = bench.Make();
    dialog.SetPage(4);
    dialog.ReadFromHardware();
    auto* pages = bench.Find<QTabWidget>("PageControl");
    const int digital = pages->indexOf(bench.Find<QWidget>("DigitalTab"));
    EXPECT_EQ(digital >= 0 && pages->isTabVisible(digital), c.pageShown);
    // Asked to open on a hidden page, it opens on Outputs.
    EXPECT_EQ(pages->tabText(pages->currentIndex()).toStdString(), c.openedOn);
}

INSTANTIATE_TEST_SUITE_P(Settings, DigitalPage, ::testing::ValuesIn(kDigitalPages),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- versions

struct VersionCase {
    const char* name;
    uint32_t driver;
    uint32_t firmware, firmware2;
    const char* driverText;
    const char* firmwareText;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// The driver word reads byte by byte: 0x004C0500 gives 0, 0x4C = 76 and build 5, so "0.76.5"; a
// build of 0 is left out and the low byte is never shown. The firmware label shows the larger of
// the two words as an unsigned value: 0x80000000 beats 0x7F630900 and gives "128.00". The minor
// part has two digits, so 0x0203FF00 gives "2.03.255".
const VersionCase kVersions[] = {
    {"build shown", 0x004C0500, 0x01020300, 0x01010000, "0.76.5", "1.02.3"},
    {"build 0 left out", 0x004C0000, 0x01010000, 0x01020300, "0.76", "1.02.3"},
    {"low byte not shown", 0x004C05FF, 0x0203FF00, 0x02030000, "0.76.5", "2.03.255"},
    {"larger firmware compared unsigned", 0x02010400, 0x7F630900, 0x80000000, "2.01.4", "128.00"},
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, AreShownAsVersionWords) {
    const VersionCase& c = GetParam();
    SettingsBench bench(Model::CB12, Rewrites{.firmwareVersion = c.firmware,
                                              .firmwareVersion2 = c.firmware2,
                                              .driverVersion = c.driver});
    bench.Open();
    EXPECT_EQ(Text(bench, "DriverVersionLabel").toStdString(), c.driverText);
    EXPECT_EQ(Text(bench, "FirmwareVersionLabel").toStdString(), c.firmwareText);
    // The console row shows the build version of this program.
    EXPECT_EQ(Text(bench, "ConsoleVersionLabel"), platform::BuildVersion());
    // No ASIO driver here: its row stays, empty.
    ASSERT_TRUE(bench.Find<QLabel>("ASIOVersionLabel"));
    EXPECT_TRUE(Text(bench, "ASIOVersionLabel").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Settings, Versions, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return CaseName(info.param.name); });

// ---------------------------------------------------------------- fill order

struct Expected {
    // With `op` null the entry matches any driver information request, and `param` is not checked.
    const wire::Op* op;  // null: a driver information request
    int32_t param;
};

class FillOrder : public ::testing::TestWithParam<Model> {};

// Meters, every input level, every output level, the flags (8-channel form
// only), then the driver record twice: the range, then the current size.
TEST_P(FillOrder, AsksTheInterfaceInItsOrder) {
    const Model model = GetParam();
    const int channels = model == Model::CB8 ? 8 : 12;
    SettingsBench bench(model);
    // Clearing after construction drops the requests made while the list and device were set up,
    // so only ReadFromHardware's requests are counted. That is 1 + 8 + 8 + 1 + 2 = 20 for the CB8
    // and 1 + 12 + 12 + 2 = 27 for the CB12.
    bench.Tap().Clear();
    bench.Make().ReadFromHardware();

    std::vector<Expected> expected = {{&wire::op::kGetMeters, 0}};
    for (int i = 0; i < channels; ++i) expected.push_back({&wire::op::kGetInputNominal, i});
    for (int i = 0; i < channels; ++i) expected.push_back({&wire::op::kGetOutputNominal, i});
    if (model == Model::CB8) expected.push_back({&wire::op::kGetFlags, 0});
    expected.push_back({nullptr, 0});
    expected.push_back({nullptr, 0});

    const auto got = bench.Tap().Requests();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (expected[i].op) {
            EXPECT_TRUE(got[i].Is(*expected[i].op)) << "request " << i;
            EXPECT_EQ(got[i].params[0], expected[i].param) << "request " << i;
        } else {
            EXPECT_TRUE(got[i].IsDriverFunction(wire::kFunctionDriverInfo)) << "request " << i;
        }
    }
}

// The parameter is a bare enum, so the suite names its cases itself.
INSTANTIATE_TEST_SUITE_P(Settings, FillOrder, ::testing::Values(Model::CB8, Model::CB12),
                         [](const auto& info) {
                             return std::string(info.param == Model::CB8 ? "CB8" : "CB12");
                         });

}  // namespace
