// The buffer-size slider on its own: its range rules, what it reports, and
// its labelled scale.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "console/settings/slidebar.h"

namespace {

// Each step starts from a slider over 32 .. 2048 at 2048, and the fields give the minimum, maximum
// and value afterwards.
struct RangeStep {
    const char* name;
    std::function<void(CSlideBar&)> step;
    int min, max, value;  // afterwards, from 32 .. 2048 at 2048
    // The number of valueChanged signals the step alone may emit.
    int reports;          // valueChanged signals
};

void PrintTo(const RangeStep& c, std::ostream* os) { *os << c.name; }

// Bounds equal to the other end are refused, so the range never shrinks to one value. A lower
// maximum pulls the value from 2048 down to 1024 and reports it once. Raising the minimum to 64
// leaves the value where it is, without a signal.
const RangeStep kSteps[] = {
    {"maximum below the minimum ignored", [](CSlideBar& s) { s.SetMax(16); }, 32, 2048, 2048, 0},
    {"maximum equal to the minimum ignored", [](CSlideBar& s) { s.SetMax(32); }, 32, 2048, 2048, 0},
    {"lower maximum pulls the value", [](CSlideBar& s) { s.SetMax(1024); }, 32, 1024, 1024, 1},
    {"minimum above the maximum ignored", [](CSlideBar& s) { s.SetMin(4096); }, 32, 2048, 2048, 0},
    {"minimum equal to the maximum ignored", [](CSlideBar& s) { s.SetMin(2048); }, 32, 2048, 2048, 0},
    {"higher minimum", [](CSlideBar& s) { s.SetMin(64); }, 64, 2048, 2048, 0},
    {"new value reported", [](CSlideBar& s) { s.setValue(512); }, 32, 2048, 512, 1},
    {"same value not reported", [](CSlideBar& s) { s.setValue(2048); }, 32, 2048, 2048, 0},
};

class SlideBarRange : public ::testing::TestWithParam<RangeStep> {};

TEST_P(SlideBarRange, KeepsItsRules) {
    const RangeStep& c = GetParam();
    CSlideBar slider(nullptr);
    slider.setRange(32, 2048);
    slider.setValue(2048);
    // The spy is attached after setup, so the setRange and setValue above are not counted.
    QSignalSpy reports(&slider, &QSlider::valueChanged);
    c.step(slider);
    EXPECT_EQ(slider.minimum(), c.min);
    EXPECT_EQ(slider.maximum(), c.max);
    EXPECT_EQ(slider.value(), c.value);
    EXPECT_EQ(reports.count(), c.reports);
}

// The case names hold only letters and spaces, so replacing spaces is enough to make valid test
// names.
INSTANTIATE_TEST_SUITE_P(Settings, SlideBarRange, ::testing::ValuesIn(kSteps), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

// The scale's figures: 32, then every 256 up to 2048.
const std::vector<int> kTicks = {32, 256, 512, 768, 1024, 1280, 1536, 1792, 2048};

// The caller owns the slider; it is 33 px high, and the tick checks below sample row 19.
CSlideBar* MakeScale(int width, int min, int max) {
    auto* slider = new CSlideBar(nullptr);
    slider->resize(width, 33);
    slider->setRange(min, max);
    slider->SetTickLabels(kTicks);
    return slider;
}

// On the dialog's narrow slider not every figure fits: the ends stay and
// the figures shown keep apart.
TEST(SlideBarScale, NarrowScaleKeepsBothEndsLegible) {
    // At 128 px the nine figures do not all fit. Both ends and at least one figure between them
    // are kept.
    std::unique_ptr<CSlideBar> slider(MakeScale(128, 32, 2048));
    const std::vector<int> shown = slider->ShownTickLabels();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_LT(shown.size(), kTicks.size());
    EXPECT_EQ(shown.front(), 32);
    EXPECT_EQ(shown.back(), 2048);
}

TEST(SlideBarScale, WideScaleShowsEveryFigureInRange) {
    std::unique_ptr<CSlideBar> wide(MakeScale(600, 32, 2048));
    EXPECT_EQ(wide->ShownTickLabels(), kTicks);
    std::unique_ptr<CSlideBar> fromDriver(MakeScale(600, 64, 1024));
    // Over 64 .. 1024, 32 is below range and 1280 and up are above it. 64 is no figure of the
    // table, so the scale starts at 256.
    EXPECT_EQ(fromDriver->ShownTickLabels(), (std::vector<int>{256, 512, 768, 1024}));
}

// Each tick is drawn under the bar where the handle stands for its value.
TEST(SlideBarScale, TicksAreDrawnAtTheirValues) {
    std::unique_ptr<CSlideBar> slider(MakeScale(300, 32, 2048));
    const QImage drawn = slider->grab().toImage();
    // The background is taken at column 0 of the tick row. Each figure's column from PositionOf
    // must differ from it.
    const QColor background = drawn.pixelColor(0, 19);
    for (int value : kTicks) {
        const int x = slider->PositionOf(value);
        EXPECT_NE(drawn.pixelColor(x, 19), background) << value;
    }
    EXPECT_LT(slider->PositionOf(256), slider->PositionOf(512));
    // Between two ticks the row is clear.
    const int between = (slider->PositionOf(1024) + slider->PositionOf(1280)) / 2;
    EXPECT_EQ(drawn.pixelColor(between, 19), background);
}

}  // namespace
