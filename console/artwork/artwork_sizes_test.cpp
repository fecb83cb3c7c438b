// Loads every bitmap the console asks for by name, exactly as the console
// does, and checks it against what the controls assume: size, frame layout,
// the very pixels of the 24-bit PNG drawn for it, the fader cap's key
// colour, the meter zones and segments, the knob's pointer per frame, the
// selected tab per frame, and that the desk background carries the tab row
// and panel the controls blend into.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/bitmaps.h"

namespace {

QImage load(const std::string& name) {
    const QString resource = QString::fromStdString(name);
    return platform::HasBitmap(resource) ? platform::LoadBitmap(resource) : QImage();
}

// The PNG the build drew (or took from the overrides) and packed.
QImage drawn(const std::string& name) {
    return QImage(QStringLiteral(CORALBEAM_ART_DIR "/%1.png").arg(QString::fromStdString(name)));
}

struct Expected {
    const char* name;
    int width;
    int height;
    int frames;
};

// Names and sizes the console's controls load (frames stacked top to bottom).
const Expected kBitmaps[] = {
    {"cb8background", 777, 518, 1},  {"cb12background", 885, 518, 1},
    {"cb8tabs", 760, 215, 5},        {"cb12tabs", 876, 258, 6},
    {"cb8pipes", 105, 155, 5},       {"cb12pipes", 105, 186, 6},
    {"cb8busses", 105, 155, 5},      {"cb12busses", 105, 186, 6},
    {"faderbackground", 26, 212, 1}, {"faderthumb", 26, 20, 1},
    {"velkknob", 42, 1638, 39},      {"velkmutebutton", 46, 57, 3},
    {"velksolobutton", 46, 57, 3},   {"velkgangbutton", 46, 57, 3},
    {"velksettingsbutton", 70, 72, 3}, {"velkloadbutton", 70, 72, 3},
    {"velksavebutton", 70, 72, 3},   {"velkmeter-on", 10, 192, 1},
    {"velkmeter-off", 10, 192, 1},   {"tinymeter-on", 7, 24, 1},
    {"tinymeter-off", 7, 24, 1},     {"tinymeterbackground", 14, 24, 1},
    {"midion", 10, 10, 1},           {"midioff", 10, 10, 1},
    {"soloon", 10, 10, 1},           {"solooff", 10, 10, 1},
    {"velklogo", 100, 65, 1},
};

int luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

class EveryBitmap : public ::testing::TestWithParam<Expected> {};

TEST_P(EveryBitmap, LoadsAtItsExactSizeWithoutAlpha) {
    const Expected& e = GetParam();
    const QImage img = load(e.name);
    ASSERT_FALSE(img.isNull()) << e.name << " is not in the resources";
    EXPECT_EQ(img.width(), e.width);
    EXPECT_EQ(img.height(), e.height);
    EXPECT_EQ(img.height() % e.frames, 0);
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << e.name;
    EXPECT_FALSE(drawn(e.name).hasAlphaChannel()) << e.name << " must be a 24-bit bitmap";
}

// What the programs load is the drawn PNG, pixel for pixel.
TEST_P(EveryBitmap, LoadsThePixelsOfItsPng) {
    const Expected& e = GetParam();
    const QImage png = drawn(e.name);
    ASSERT_FALSE(png.isNull()) << e.name << ".png was not drawn";
    EXPECT_EQ(load(e.name), png.convertToFormat(QImage::Format_RGB32)) << e.name;
}

// Consecutive frames must differ, or the control would look dead.
TEST_P(EveryBitmap, FramesAreDistinct) {
    const Expected& e = GetParam();
    const QImage img = load(e.name);
    ASSERT_FALSE(img.isNull());
    const int fh = e.height / e.frames;
    for (int f = 1; f < e.frames; ++f)
        EXPECT_NE(img.copy(0, (f - 1) * fh, e.width, fh), img.copy(0, f * fh, e.width, fh))
            << e.name << " frames " << f - 1 << " and " << f;
}

// The high-density twin: twice as wide and high, loaded on a screen of
// more than one device pixel per logical pixel with that pixel ratio, the
// pixels of its own PNG, and the same picture as the 1x bitmap: taken down
// to 1x (each 2 x 2 block averaged) it differs from it only by the finer
// detail.
TEST_P(EveryBitmap, HasAHighDensityTwinOfThePicture) {
    const Expected& e = GetParam();
    const QImage base = load(e.name);
    QImage twin;
    {
        platform::ScopedBitmapScale highDensity(2);
        twin = load(e.name);
    }
    ASSERT_FALSE(twin.isNull()) << e.name;
    EXPECT_EQ(twin.width(), 2 * e.width) << e.name;
    EXPECT_EQ(twin.height(), 2 * e.height) << e.name;
    EXPECT_EQ(twin.devicePixelRatio(), 2.0) << e.name;
    QImage png = drawn(std::string(e.name) + "@2x").convertToFormat(QImage::Format_RGB32);
    png.setDevicePixelRatio(2);
    EXPECT_EQ(twin, png) << e.name;
    ASSERT_EQ(twin.size(), 2 * base.size());
    double difference = 0;
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) {
            int mean = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) mean += luma(twin.pixel(2 * x + dx, 2 * y + dy));
            difference += std::abs(mean / 4 - luma(base.pixel(x, y)));
        }
    EXPECT_LT(difference / (base.width() * base.height()), 12.0) << e.name << " shows another picture";
}

INSTANTIATE_TEST_SUITE_P(Artwork, EveryBitmap, ::testing::ValuesIn(kBitmaps),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

double meanLuma(const QImage& img, const QRect& r) {
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += luma(img.pixel(x, y));
    return sum / (r.width() * r.height());
}

// The painted bitmaps are drawn at twice the resolution, not blown up from
// the 1x ones: many 2 x 2 blocks of the twin hold more than one colour
// (text, curves and bevels get their own edge pixels). The meters are pixel
// art and are repeated on purpose.
class DrawnAtResolution : public ::testing::TestWithParam<const char*> {};

TEST_P(DrawnAtResolution, HasDetailWithinEachLogicalPixel) {
    platform::ScopedBitmapScale highDensity(2);
    const QImage twin = load(GetParam());
    ASSERT_FALSE(twin.isNull());
    int mixed = 0;
    const int blocks = (twin.width() / 2) * (twin.height() / 2);
    for (int y = 0; y + 1 < twin.height(); y += 2)
        for (int x = 0; x + 1 < twin.width(); x += 2) {
            const QRgb c = twin.pixel(x, y);
            if (twin.pixel(x + 1, y) != c || twin.pixel(x, y + 1) != c || twin.pixel(x + 1, y + 1) != c)
                ++mixed;
        }
    EXPECT_GT(mixed, blocks / 100) << GetParam() << ": " << mixed << " of " << blocks;
}

INSTANTIATE_TEST_SUITE_P(Artwork, DrawnAtResolution,
                         ::testing::Values("cb8background", "cb12background", "cb8tabs", "cb12tabs",
                                           "cb8pipes", "cb12busses", "faderbackground", "faderthumb",
                                           "velkknob", "velkmutebutton", "velksettingsbutton",
                                           "soloon", "midion", "velklogo"));

// ------------------------------------------------------------------ fader cap

TEST(FaderThumb, KeyColourAtLowerLeftAndNoBlueFringe) {
    const QImage img = load("faderthumb");
    ASSERT_FALSE(img.isNull());
    const QRgb key = qRgb(0, 5, 252);
    EXPECT_EQ(img.pixel(0, 19) | 0xFF000000U, key);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) | 0xFF000000U;
            if (c == key) continue;
            // A blend of the key into the cap would show as a blue halo
            // once the key is made transparent.
            EXPECT_LT(qBlue(c) - std::max(qRed(c), qGreen(c)), 40) << "at " << x << "," << y;
        }
}

TEST(FaderThumb, IndexLineOnRowTen) {
    const QImage img = load("faderthumb");
    ASSERT_FALSE(img.isNull());
    const QRect row10(2, 10, 22, 1);
    EXPECT_GT(meanLuma(img, row10), 200.0);
    EXPECT_GT(meanLuma(img, row10), meanLuma(img, QRect(2, 9, 22, 1)) + 60);
    EXPECT_GT(meanLuma(img, row10), meanLuma(img, QRect(2, 11, 22, 1)) + 60);
}

// ------------------------------------------------------------------ knob

// The pointer is the only near-white paint on the knob: its centroid gives
// the direction the frame points, measured clockwise from straight down.
double pointerAngle(const QImage& strip, int frame) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 42; ++x) {
            const QRgb c = strip.pixel(x, frame * 42 + y);
            if (std::min({qRed(c), qGreen(c), qBlue(c)}) < 240) continue;
            sx += x + 0.5 - 21.0;
            sy += y + 0.5 - 21.0;
            ++n;
        }
    if (n == 0) return -1;
    double a = std::atan2(-sx, sy) * 180.0 / 3.14159265358979323846;
    return a < 0 ? a + 360.0 : a;
}

TEST(Knob, PointsClockwiseFromLowerLeftToLowerRight) {
    const QImage strip = load("velkknob");
    ASSERT_FALSE(strip.isNull());
    const struct {
        int frame;
        double degrees;  // 90 = left, 180 = up, 270 = right
    } kCases[] = {{0, 37.5}, {5, 75.0}, {10, 112.5}, {19, 180.0}, {28, 247.5}, {38, 322.5}};
    for (const auto& c : kCases) {
        const double a = pointerAngle(strip, c.frame);
        EXPECT_NEAR(a, c.degrees, 6.0) << "frame " << c.frame;
    }
}

// ------------------------------------------------------------------ meters

enum class Zone { Red, Yellow, Green };

bool inZone(QRgb c, Zone z) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (z) {
    case Zone::Red: return r > 2 * g && r > 2 * b;
    case Zone::Yellow: return r > 2 * b && g > 2 * b && g * 10 > r * 6;
    case Zone::Green: return g > 2 * r && g > 2 * b;
    }
    return false;
}

TEST(PeakMeter, SegmentsAndZones) {
    const QImage on = load("velkmeter-on");
    const QImage off = load("velkmeter-off");
    ASSERT_FALSE(on.isNull());
    ASSERT_FALSE(off.isNull());
    const struct {
        int first, last;
        Zone zone;
    } kZones[] = {{0, 20, Zone::Red}, {21, 71, Zone::Yellow}, {72, 190, Zone::Green}};
    for (const auto& z : kZones)
        for (int row = z.first; row <= z.last; ++row) {
            const bool gap = (row % 3 == 2) && row < 189;
            const QRgb lit = on.pixel(5, row);
            if (gap) {
                EXPECT_LT(luma(lit), 30) << "segment gap at row " << row;
            } else {
                EXPECT_TRUE(inZone(lit, z.zone)) << "row " << row;
                EXPECT_GT(luma(lit), 2 * luma(off.pixel(5, row)) + 20) << "row " << row;
            }
        }
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(on.pixel(x, 191) & 0xFFFFFFU, 0U);
        EXPECT_EQ(off.pixel(x, 191) & 0xFFFFFFU, 0U);
    }
}

TEST(TinyMeter, ZonesBlackEndsAndStartingImage) {
    const QImage on = load("tinymeter-on");
    const QImage off = load("tinymeter-off");
    const QImage start = load("tinymeterbackground");
    ASSERT_FALSE(on.isNull());
    ASSERT_FALSE(off.isNull());
    ASSERT_FALSE(start.isNull());
    for (int x = 0; x < 7; ++x)
        for (int row : {0, 23}) {
            EXPECT_EQ(on.pixel(x, row) & 0xFFFFFFU, 0U) << "row " << row;
            EXPECT_EQ(off.pixel(x, row) & 0xFFFFFFU, 0U) << "row " << row;
        }
    for (int row = 1; row <= 22; ++row) {
        const Zone z = row <= 3 ? Zone::Red : row <= 8 ? Zone::Yellow : Zone::Green;
        EXPECT_TRUE(inZone(on.pixel(3, row), z)) << "row " << row;
        EXPECT_GT(luma(on.pixel(3, row)), 2 * luma(off.pixel(3, row))) << "row " << row;
    }
    // The starting image is what a meter at silence shows: two unlit bars.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 14; ++x) EXPECT_EQ(start.pixel(x, y), off.pixel(x % 7, y)) << x << "," << y;
}

// ------------------------------------------------------------------ buttons

TEST(Buttons, EngagedFrameGlowsInItsColour) {
    const struct {
        const char* name;
        Zone colour;
    } kCases[] = {{"velkmutebutton", Zone::Yellow}, {"velksolobutton", Zone::Red}, {"velkgangbutton", Zone::Green}};
    for (const auto& c : kCases) {
        const QImage img = load(c.name);
        ASSERT_FALSE(img.isNull()) << c.name;
        // Sample the cap away from its legend.
        const QRgb engaged = img.pixel(4, 2 * 19 + 9);
        EXPECT_TRUE(inZone(engaged, c.colour)) << c.name;
        EXPECT_GT(meanLuma(img, QRect(0, 38, 46, 19)), meanLuma(img, QRect(0, 0, 46, 19)) + 40) << c.name;
        EXPECT_LT(meanLuma(img, QRect(0, 19, 46, 19)), meanLuma(img, QRect(0, 0, 46, 19))) << c.name;
    }
}

// ------------------------------------------------------------------ tab bars

TEST(TabBars, FrameNLightsOnlyTabN) {
    const struct {
        const char* name;
        int tabs, pitch;
    } kBars[] = {{"cb8tabs", 5, 147}, {"cb12tabs", 6, 144}};
    for (const auto& bar : kBars) {
        const QImage img = load(bar.name);
        ASSERT_FALSE(img.isNull()) << bar.name;
        for (int frame = 0; frame < bar.tabs; ++frame)
            for (int tab = 0; tab < bar.tabs; ++tab) {
                // The indicator under the middle of the tab, below the clickable rows.
                const QRect led(tab * bar.pitch + bar.pitch / 2 - 10, frame * 43 + 33, 20, 3);
                const double l = meanLuma(img, led);
                if (tab == frame)
                    EXPECT_GT(l, 120.0) << bar.name << " frame " << frame << " tab " << tab;
                else
                    EXPECT_LT(l, 60.0) << bar.name << " frame " << frame << " tab " << tab;
            }
    }
}

// ------------------------------------------------------------------ backgrounds

struct Desk {
    const char* background;
    const char* tabs;
    int tabWidth;
    int inputStrips;
    int lampX;
    int playbackX;
    int masterX;
};
const Desk kDesks[] = {{"cb8background", "cb8tabs", 760, 10, 656, 540, 648},
                       {"cb12background", "cb12tabs", 876, 12, 764, 648, 756}};

TEST(Backgrounds, TabRowMatchesTheBarsFirstFrame) {
    for (const Desk& d : kDesks) {
        const QImage bg = load(d.background);
        const QImage tabs = load(d.tabs);
        ASSERT_FALSE(bg.isNull());
        ASSERT_FALSE(tabs.isNull());
        EXPECT_EQ(bg.copy(0, 0, d.tabWidth, 43), tabs.copy(0, 0, d.tabWidth, 43)) << d.background;
    }
}

int maxChannelDiff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The knob and the lamps are square bitmaps on round parts: their corners
// must be the very panel they are laid on, on every strip of both desks.
TEST(Backgrounds, KnobAndLampCornersBlendIntoThePanel) {
    const QImage knob = load("velkknob");
    const QImage lamp = load("solooff");
    ASSERT_FALSE(knob.isNull());
    ASSERT_FALSE(lamp.isNull());
    for (const Desk& d : kDesks) {
        const QImage bg = load(d.background);
        ASSERT_FALSE(bg.isNull());
        for (int strip = 0; strip < d.inputStrips; ++strip) {
            const int x = strip * 54 + 16;
            for (QPoint c : {QPoint(0, 0), QPoint(41, 0), QPoint(0, 28), QPoint(41, 28)})
                EXPECT_LE(maxChannelDiff(knob.pixel(c), bg.pixel(x + c.x(), 130 + c.y())), 3)
                    << d.background << " strip " << strip << " corner " << c.x() << "," << c.y();
        }
        for (QPoint c : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)})
            EXPECT_LE(maxChannelDiff(lamp.pixel(c), bg.pixel(d.lampX + c.x(), 80 + c.y())), 3) << d.background;
    }
}

// The console's labels and readouts are transparent with near-black text:
// the background must give them a light ground at every strip.
TEST(Backgrounds, LightGroundBehindLabelsAndReadouts) {
    for (const Desk& d : kDesks) {
        const QImage bg = load(d.background);
        ASSERT_FALSE(bg.isNull());
        for (int strip = 0; strip < d.inputStrips; ++strip) {
            const int x = strip * 54;
            EXPECT_GT(meanLuma(bg, QRect(x + 16, 87, 40, 30)), 150.0) << d.background << " label " << strip;
            EXPECT_GT(meanLuma(bg, QRect(x + 17, 176, 40, 15)), 140.0) << d.background << " pan " << strip;
            EXPECT_GT(meanLuma(bg, QRect(x + 31, 467, 13, 15)), 140.0) << d.background << " gain " << strip;
        }
        // Playback strips and the master section: labels at row 182, and
        // readouts under their faders.
        const struct {
            int labelX, readoutX;
        } kOthers[] = {{d.playbackX + 16, d.playbackX + 31},
                       {d.playbackX + 70, d.playbackX + 85},
                       {d.masterX + 16, d.masterX + 32},
                       {d.masterX + 70, d.masterX + 85}};
        for (const auto& o : kOthers) {
            EXPECT_GT(meanLuma(bg, QRect(o.labelX, 182, 40, 30)), 150.0) << d.background << " label at " << o.labelX;
            EXPECT_GT(meanLuma(bg, QRect(o.readoutX, 467, 13, 15)), 140.0) << d.background << " gain at " << o.readoutX;
        }
    }
}

}  // namespace
