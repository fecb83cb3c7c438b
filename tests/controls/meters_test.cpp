/*
 * Tests the big peak meter and the small two-bus meter: the level in dB maps to the first lit row,
 * and the picture is built from an "on" and an "off" bitmap. PaintLog catches the paint events, so
 * the tests can check that a level change repaints only the rows that changed and that a level
 * landing on the same row repaints nothing. A click on a small meter sends its bus pair to the
 * host and selects the matching tab of the tab bar.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "console/controls/bmptabbar.h"
#include "console/units/metertables.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "fakehost.h"
#include "paintlog.h"
#include "pixels.h"

namespace {

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 300);
        window.show();
        meter = new CPeakMeter(&window);
        meter->show();
        // The paint-region checks need the window to be really on screen. Without this, no paint
        // events would arrive and the PaintLog checks would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        on = Bitmap("velkmeter-on");
        off = Bitmap("velkmeter-off");
    }
    // The bar as it must look with rows [top, 191) lit.
    QImage Expected(int top) const {
        // The bar is 10 pixels wide with 191 rows: rows from `top` down are taken from the "on"
        // bitmap, and the rest stay "off". A top of 191 means fully dark, and 0 means fully lit.
        QImage image = off.copy();
        for (int row = top; row < 191; ++row)
            for (int x = 0; x < 10; ++x) image.setPixel(x, row, on.pixel(x, row));
        return image;
    }

    QWidget window;
    FakeHost host;
    CPeakMeter* meter = nullptr;
    QImage on, off;
};

TEST_F(MeterTest, ShowsTheLevelsRow) {
    struct Row {
        int32_t db, top;
    };
    // At the top of the scale each dB is 6 rows, so -6 is row 36 and -12 row 72. From -72 down the
    // bar is fully dark.
    const Row rows[] = {{0, 0}, {-12, 72}, {-72, 191}, {-6, 36}, {-128, 191}, {-31, 128}};
    for (const Row& r : rows) {
        meter->SetPeak(r.db);
        EXPECT_EQ(meter->LitTop(), r.top) << r.db;
        // The meter's own image and what it draws on screen must both match.
        EXPECT_EQ(meter->Display(), Expected(r.top)) << r.db;
        EXPECT_EQ(Drawn(*meter), Expected(r.top)) << r.db;
    }
}

TEST_F(MeterTest, RepaintsOnlyTheBandBetweenTheOldAndNewTop) {
    meter->SetPeak(-20);  // row 96
    PaintLog paints(meter);
    // Going from row 96 to row 36 changes rows 36..95, a band 60 rows high, and that band is the
    // only area that may be repainted.
    meter->SetPeak(-6);  // row 36: rows 36..95 lit
    ASSERT_EQ(paints.regions.size(), 1u);
    EXPECT_EQ(paints.regions[0].boundingRect(), QRect(0, 36, 10, 60));
    EXPECT_EQ(meter->Display(), Expected(36));
    meter->SetPeak(-20);  // rows 36..95 dark again
    // Falling back repaints the same band, again in one paint event.
    ASSERT_EQ(paints.regions.size(), 2u);
    EXPECT_EQ(paints.regions[1].boundingRect(), QRect(0, 36, 10, 60));
    EXPECT_EQ(meter->Display(), Expected(96));
}

TEST_F(MeterTest, NoWorkWhenTheRowDoesNotChange) {
    meter->SetPeak(-32);
    PaintLog paints(meter);
    meter->SetPeak(-32);
    // Levels on the same row leave the picture unchanged, so no paint is asked for.
    meter->SetPeak(-33);  // the same row, 131
    EXPECT_TRUE(paints.regions.empty());
    EXPECT_EQ(meter->LevelDb(), -32) << "the level stays that of the drawn row";
    meter->SetPeak(-80);
    // -80 is past the dark end, so it repaints once (rows 131..190). -100 leaves the bar dark and
    // must not repaint.
    meter->SetPeak(-100);  // both dark
    EXPECT_EQ(paints.regions.size(), 1u);
}

TEST_F(MeterTest, LevelsOutsideTheRangeAreLimited) {
    // Levels above 0 dB are stored as 0, and levels below -128 as -128.
    meter->SetPeak(12);
    EXPECT_EQ(meter->LevelDb(), 0);
    meter->SetPeak(-4000);
    EXPECT_EQ(meter->LevelDb(), -128);
    EXPECT_EQ(meter->Display(), Expected(191));
}

class TinyMeterTest : public MeterTest {
protected:
    // One 7-pixel bar lit from `row` down.
    QImage Bar(int32_t db) const {
        const QImage tinyOn = Bitmap("tinymeter-on");
        QImage bar = Bitmap("tinymeter-off");
        // The small bar is 7 pixels wide and 24 rows high, lit from TinyRow(db) to the bottom.
        for (int row = meters::TinyRow(db); row < 24; ++row)
            for (int x = 0; x < 7; ++x) bar.setPixel(x, row, tinyOn.pixel(x, row));
        return bar;
    }
};

TEST_F(TinyMeterTest, EachHalfShowsItsBus) {
    CTinyMeter tiny(&window, host, 0);
    tiny.show();
    // Before any level is set, the meter shows its background bitmap unchanged.
    EXPECT_EQ(Drawn(tiny), Bitmap("tinymeterbackground"));
    struct Row {
        int32_t left, right;
    };
    const Row rows[] = {{0, -128}, {-128, 0}, {-20, -59}, {-3, -3}};
    for (const Row& r : rows) {
        tiny.SetTinyMeter(r.left, r.right);
        const QImage shown = Drawn(tiny);
        // Columns 0..6 show the first level and columns 7..13 the second.
        EXPECT_EQ(shown.copy(0, 0, 7, 24), Bar(r.left)) << r.left;
        EXPECT_EQ(shown.copy(7, 0, 7, 24), Bar(r.right)) << r.right;
    }
    // If the lit and dark bars looked alike, the comparisons above would pass whatever was drawn.
    EXPECT_NE(Bar(0), Bar(-128));
}

TEST_F(TinyMeterTest, NoWorkWhenBothLevelsAreUnchanged) {
    CTinyMeter tiny(&window, host, 0);
    tiny.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tiny.SetTinyMeter(-10, -20);
    PaintLog paints(&tiny);
    tiny.SetTinyMeter(-10, -20);
    EXPECT_TRUE(paints.regions.empty());
    tiny.SetTinyMeter(-10, -21);
    // A change to only one of the two levels still gives one repaint.
    EXPECT_EQ(paints.regions.size(), 1u);
}

TEST_F(TinyMeterTest, ClickSelectsItsBusPair) {
    CBmpTabBar bar(&window, host);
    // The host hands the tab bar to the meter, so its click can select a tab.
    host.tabBar = &bar;
    CTinyMeter third(&window, host, 2);
    third.show();
    QTest::mouseClick(&third, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The meter with index 2 selects bus pair 2, starting at bus 4 (twice the index), and makes
    // tab 2 the selected tab.
    EXPECT_EQ(host.selectedBusses, std::vector<uint16_t>{4});
    EXPECT_EQ(bar.SelectedTab(), 2);
}

}  // namespace
