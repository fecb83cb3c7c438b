/*
 * Tests the tab bar for both console models. A click on a tab selects it and sends the host the
 * first bus of its pair; a click that hits no tab, or any right click, does nothing. Drawing must
 * show the frame of the bitmap strip for the selected tab.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "console/controls/artwork.h"
#include "console/controls/bmptabbar.h"
#include "fakehost.h"
#include "pixels.h"

namespace {

struct ClickCase {
    uint32_t model;
    QPoint at;
    Qt::MouseButton button;
    // A tab number of n selects the pair starting at bus 2n.
    int32_t tab;  // -1: nothing happens
};

const ClickCase kClicks[] = {
    {wire::kModelCodeCB8, {100, 10}, Qt::LeftButton, 0},   {wire::kModelCodeCB8, {147, 10}, Qt::LeftButton, -1},
    {wire::kModelCodeCB8, {148, 10}, Qt::LeftButton, 1},   {wire::kModelCodeCB8, {700, 10}, Qt::LeftButton, 4},
    {wire::kModelCodeCB8, {740, 10}, Qt::LeftButton, -1},  {wire::kModelCodeCB8, {100, 31}, Qt::LeftButton, -1},
    {wire::kModelCodeCB8, {300, 20}, Qt::RightButton, -1}, {wire::kModelCodeCB12, {865, 10}, Qt::LeftButton, 5},
    {wire::kModelCodeCB12, {870, 10}, Qt::LeftButton, -1}, {wire::kModelCodeCB12, {300, 30}, Qt::LeftButton, 2},
};

TEST(TabBar, ClickSelectsTheTabAndItsBusPair) {
    for (const ClickCase& c : kClicks) {
        QWidget window;
        window.resize(900, 100);
        FakeHost host(c.model);
        CBmpTabBar bar(&window, host);
        const bool cb12 = c.model == wire::kModelCodeCB12;
        // CB12 has six tabs in a wider bar, and CB8 has five.
        bar.resize(cb12 ? 876 : 760, 43);
        bar.SetTabCount(cb12 ? 6 : 5);
        window.show();
        QTest::mouseClick(&bar, c.button, Qt::NoModifier, c.at);
        if (c.tab < 0) {
            EXPECT_TRUE(host.selectedBusses.empty()) << c.at.x() << "," << c.at.y();
            // A missed click leaves tab 0 selected and sends nothing to the host.
            EXPECT_EQ(bar.SelectedTab(), 0);
        } else {
            EXPECT_EQ(host.selectedBusses, std::vector<uint16_t>{static_cast<uint16_t>(2 * c.tab)})
                << c.at.x();
            EXPECT_EQ(bar.SelectedTab(), c.tab);
        }
    }
}

TEST(TabBar, ClickOnTheSelectedTabSelectsItsPairAgain) {
    QWidget window;
    FakeHost host;
    CBmpTabBar bar(&window, host);
    window.show();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    // Clicking the tab that is already selected still sends its pair again; there is no check for
    // an unchanged tab.
    EXPECT_EQ(host.selectedBusses, (std::vector<uint16_t>{0, 0}));
}

TEST(TabBar, DrawsTheImageOfTheSelectedTab) {
    for (uint32_t model : {wire::kModelCodeCB8, wire::kModelCodeCB12}) {
        QWidget window;
        FakeHost host(model);
        CBmpTabBar bar(&window, host);
        const QImage strip = Bitmap(model == wire::kModelCodeCB8 ? "cb8tabs" : "cb12tabs");
        bar.resize(strip.width(), 43);
        window.show();
        // Visiting the tabs out of order also checks a move back to a lower tab. Each tab's frame
        // is 43 pixels high.
        for (int tab : {0, 3, 1}) {
            bar.SetSelectedTab(tab);
            EXPECT_EQ(Drawn(bar), artwork::Frame(strip, tab, 43)) << model << " tab " << tab;
        }
    }
}

}  // namespace
