#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "flashupdate/cprogbar.h"

namespace {

// One pixel to check after a series of positions: its blue level (red and
// green are always 0), or -1 for black.
struct Pixel {
    int x, y, blue;
};

struct BarCase {
    const char* name;
    float maximum;
    std::vector<float> positions;
    std::vector<Pixel> pixels;
};
// Test names and failure messages show the case by its name.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

constexpr int kMid = 8;

const BarCase kBarCases[] = {
    {"Empty", 100, {0}, {{3, kMid, 0}, {100, kMid, 0}}},
    // 50 of 100: 97 pixels, then 32 fading lines, 255 down to 8.
    {"HalfWithFadingEdge", 100, {50},
     {{2, kMid, 0}, {3, kMid, 255}, {99, kMid, 255}, {100, kMid, 255}, {101, kMid, 247},
      {116, kMid, 128}, {131, kMid, 8}, {132, kMid, 0}, {50, 2, 0}, {50, 3, 255},
      {50, 13, 255}, {50, 14, 0}, {110, 14, 0}}},
    {"AboveMaximumFillsToTheRightEdge", 100, {164},
     {{3, kMid, 255}, {196, kMid, 255}, {199, kMid, 255}, {199, 14, 0}}},
    {"FullHasNoEdge", 194, {194}, {{196, kMid, 255}, {197, kMid, 0}}},
    {"OnePixelHasNoEdge", 194, {1.5f}, {{3, kMid, 255}, {4, kMid, 0}}},
    // 5 pixels: the edge is only as long as the fill.
    {"ShortFillShortEdge", 194, {5.5f},
     {{7, kMid, 255}, {8, kMid, 255}, {9, kMid, 204}, {12, kMid, 51}, {13, kMid, 0}}},
    {"ShrinkingLeavesTheRightSide", 100, {100, 50}, {{150, kMid, 255}, {101, kMid, 247}}},
    {"ZeroClears", 100, {100, 0}, {{3, kMid, 0}, {150, kMid, 0}}},
    {"NoMaximumDrawsNothing", 0, {5}, {{3, kMid, 0}}},
};

class ProgbarTest : public testing::TestWithParam<BarCase> {};

TEST_P(ProgbarTest, Draws) {
    const BarCase& c = GetParam();
    QWidget owner;
    owner.resize(300, 100);
    auto* bar = new cprogbar(&owner, 10, 20);
    EXPECT_EQ(bar->geometry(), QRect(10, 20, 200, 17));
    bar->SetMax(c.maximum);
    for (float p : c.positions) bar->SetPosition(p);
    const QImage shown = bar->grab().toImage();
    for (const Pixel& px : c.pixels) {
        const QColor color = shown.pixelColor(px.x, px.y);
        EXPECT_EQ(color.red(), 0) << px.x << "," << px.y;
        EXPECT_EQ(color.green(), 0) << px.x << "," << px.y;
        EXPECT_EQ(color.blue(), px.blue) << px.x << "," << px.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ProgbarTest, testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Progbar, FilledPixelsTruncate) {
    EXPECT_EQ(cprogbar::FilledPixels(1, 3, 194), 64);  // 64.67
    EXPECT_EQ(cprogbar::FilledPixels(99.9f, 100, 194), 193);
    EXPECT_EQ(cprogbar::FilledPixels(1e30f, 1, 194), 200);
    EXPECT_EQ(cprogbar::FilledPixels(-5, 100, 194), 0);
}

}  // namespace
