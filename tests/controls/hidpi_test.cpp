// The controls on a high-density screen: they draw from the 2x bitmaps at
// full resolution, and every position, hit test and drag stays in logical
// pixels, ending exactly where it ends on an ordinary screen.
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "console/controls/artwork.h"
#include "console/controls/bmpfader.h"
#include "console/controls/bmpknob.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/mute.h"
#include "console/controls/peakmeter.h"
#include "fakehost.h"
#include "platform/bitmaps.h"

namespace {

class HeldFader : public CBmpFader {
public:
    using CBmpFader::CBmpFader;
    void SetGainDriver(int32_t linear) override { hardware = linear; }
    int32_t GetGainDriver() override { return hardware; }
    int32_t hardware = 16777216;
};

class HeldKnob : public CBmpKnob {
public:
    using CBmpKnob::CBmpKnob;
    void SetPanDriver(int32_t pan) override { hardware = pan; }
    int32_t GetPanDriver() override { return hardware; }
    int32_t hardware = 127;
};

class HeldMute : public TMute {
public:
    using TMute::TMute;
    void SetMuteDriver(int32_t on) override { hardware = on; }
    int32_t GetMuteDriver() override { return hardware; }
    int32_t hardware = 0;
};

void Drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

struct Row {
    const char* what;
    const char* bitmap;  // the 2x bitmap the control must draw from
    std::function<QWidget*(QWidget&, FakeHost&)> make;
    // What the user does, and what came of it.
    std::function<int(QWidget*, FakeHost&)> act;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

const Row kRows[] = {
    {"fader thumb dragged 40 down", "faderthumb@2x",
     [](QWidget& window, FakeHost& host) -> QWidget* {
         auto* f = new HeldFader(&window, host, nullptr);
         f->UpdateFromDriver();
         return f;
     },
     [](QWidget* w, FakeHost&) {
         auto* f = static_cast<HeldFader*>(w);
         const QPoint grab(5, f->Position() + f->ThumbHeight() - 1);  // the thumb's last row
         Drag(f, grab, grab + QPoint(0, 40));
         return f->GainDb();
     }},
    {"fader press just below the thumb", "faderbackground@2x",
     [](QWidget& window, FakeHost& host) -> QWidget* {
         auto* f = new HeldFader(&window, host, nullptr);
         f->UpdateFromDriver();
         return f;
     },
     [](QWidget* w, FakeHost&) {
         auto* f = static_cast<HeldFader*>(w);
         const QPoint below(5, f->Position() + f->ThumbHeight() + 1);
         Drag(f, below, below + QPoint(0, 40));
         return f->GainDb();
     }},
    {"knob turned to the pointer", "velkknob@2x",
     [](QWidget& window, FakeHost& host) -> QWidget* {
         auto* k = new HeldKnob(&window, host, nullptr);
         k->UpdateFromDriver();
         return k;
     },
     [](QWidget* w, FakeHost&) {
         Drag(w, QPoint(21, 21), QPoint(3, 12));
         return static_cast<HeldKnob*>(w)->Value();
     }},
    {"tab clicked", "cb12tabs@2x",
     [](QWidget& window, FakeHost& host) -> QWidget* {
         auto* bar = new CBmpTabBar(&window, host);
         host.tabBar = bar;
         bar->SetTabCount(6);
         return bar;
     },
     [](QWidget* w, FakeHost& host) {
         QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(435, 12));
         return host.selectedBusses.empty() ? -1 : int(host.selectedBusses.back());
     }},
    {"mute clicked on its last column", "velkmutebutton@2x",
     [](QWidget& window, FakeHost& host) -> QWidget* {
         auto* m = new HeldMute(&window, host);
         m->HookChangesToDriver();
         return m;
     },
     [](QWidget* w, FakeHost&) {
         QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 1, 5));
         return static_cast<HeldMute*>(w)->hardware;
     }},
    {"peak meter at -20 dB", "velkmeter-on@2x",
     [](QWidget& window, FakeHost&) -> QWidget* { return new CPeakMeter(&window); },
     [](QWidget* w, FakeHost&) {
         static_cast<CPeakMeter*>(w)->SetPeak(-20);
         return static_cast<CPeakMeter*>(w)->LitTop();
     }},
};

// The control as a screen of device pixel ratio 2 shows it.
QImage RenderAt2x(QWidget& w) {
    QImage target(w.size() * 2, QImage::Format_RGB32);
    target.setDevicePixelRatio(2);
    target.fill(Qt::magenta);
    w.render(&target);
    return target;
}

class HighDensityTest : public ::testing::TestWithParam<Row> {
protected:
    // What the row's action gives at bitmap scale `scale`; `drawn` gets the
    // control's picture at device pixel ratio 2 after it.
    int Run(int scale, QImage* drawn = nullptr) {
        platform::ScopedBitmapScale bitmaps(scale);
        FakeHost host(wire::kModelCodeCB12);
        QWidget window;
        window.resize(900, 520);
        QWidget* control = GetParam().make(window, host);
        window.show();
        const QSize logical = control->size();
        const int result = GetParam().act(control, host);
        EXPECT_EQ(control->size(), logical) << "the control's size changed";
        if (drawn) *drawn = RenderAt2x(*control);
        return result;
    }
};

TEST_P(HighDensityTest, ActsAsAtOneTimesAndDrawsFromTheTwoTimesBitmap) {
    const int atOne = Run(1);
    platform::ForgetLoadedBitmaps();
    QImage drawn;
    const int atTwo = Run(2, &drawn);
    EXPECT_EQ(atTwo, atOne);
    EXPECT_TRUE(platform::LoadedBitmaps().contains(QString::fromLatin1(GetParam().bitmap)))
        << platform::LoadedBitmaps().join(QLatin1Char(' ')).toStdString();
    // Every device pixel painted, none left to the background.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_NE(drawn.pixel(x, y), QColor(Qt::magenta).rgb()) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Controls, HighDensityTest, testing::ValuesIn(kRows));

// A frame of a 2x strip is the strip's own pixels, at full resolution.
TEST(HighDensityFrames, AButtonDrawsItsFrameFromTheTwoTimesStripPixelForPixel) {
    platform::ScopedBitmapScale bitmaps(2);
    FakeHost host;
    QWidget window;
    auto* mute = new HeldMute(&window, host);
    window.show();
    const QImage strip = platform::LoadBitmap(QStringLiteral("velkmutebutton"));
    ASSERT_EQ(strip.devicePixelRatio(), 2.0);
    for (int frame : {0, 2}) {
        mute->hardware = frame == 2;
        mute->UpdateFromDriver();
        const QImage drawn = RenderAt2x(*mute);
        const QImage expected =
            strip.copy(0, frame * 2 * mute->height(), 2 * mute->width(), 2 * mute->height());
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32).copy(),
                  expected.convertToFormat(QImage::Format_RGB32).copy())
            << "frame " << frame;
    }
}

// The meter's lit part moves by logical rows: its first lit device row is
// twice the logical one, and both device rows of it are the lit bitmap's.
TEST(HighDensityFrames, AMeterLightsWholeLogicalRows) {
    platform::ScopedBitmapScale bitmaps(2);
    CPeakMeter meter;
    meter.SetPeak(-20);
    const QImage& shown = meter.Display();
    const QImage on = platform::LoadBitmap(QStringLiteral("velkmeter-on"));
    const QImage off = platform::LoadBitmap(QStringLiteral("velkmeter-off"));
    const int top = 2 * meter.LitTop();
    for (int y : {top, top + 1, shown.height() - 3})
        for (int x = 0; x < shown.width(); ++x) EXPECT_EQ(shown.pixel(x, y), on.pixel(x, y)) << y;
    for (int y : {top - 2, top - 1})
        for (int x = 0; x < shown.width(); ++x) EXPECT_EQ(shown.pixel(x, y), off.pixel(x, y)) << y;
}

}  // namespace
