/*
 * Drives a bitmap pan knob through a subclass that stands in for the driver. Start loads a
 * hardware pan through UpdateFromDriver and then empties the record of writes, so each test sees
 * only the values its own mouse, key or double-click input sends. Each test checks the knob's
 * value, the caption of the pan readout that sits beside it in the window, the values sent to the
 * driver, and the frame of the knob artwork that is drawn.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "console/controls/artwork.h"
#include "console/controls/bmpknob.h"
#include "console/controls/panreadout.h"
#include "fakehost.h"
#include "pixels.h"
#include "platform/keystate.h"

namespace {

class RecordingKnob : public CBmpKnob {
public:
    // The readout is parented to the window, not to the knob, so readout() has to look for it
    // among the window's children.
    RecordingKnob(QWidget* owner, IConsoleHost& host)
        : CBmpKnob(owner, host, new TPanReadout(owner)) {}
    // Records each value the knob pushes to the driver instead of sending it, so the tests can
    // count the writes and check their values.
    void SetPanDriver(int32_t pan) override { sent.push_back(pan); }
    // Reports whatever the test put in `hardware`; this is what UpdateFromDriver reads.
    int32_t GetPanDriver() override { return hardware; }
    QString Shown() const { return readout()->text(); }
    TPanReadout* readout() const { return parentWidget()->findChild<TPanReadout*>(); }

    int32_t hardware = 0;
    std::vector<int32_t> sent;
};

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(100, 100);
        window.show();
        knob = new RecordingKnob(&window, host);
        knob->setGeometry(16, 30, 42, 42);
        knob->show();
    }
    void Start(int32_t hardware) {
        // Values outside 0..255 are allowed here on purpose: the knob must clamp them.
        knob->hardware = hardware;
        knob->UpdateFromDriver();
        // Clearing after the load means a test that expects one write sees exactly one, and proves
        // that reading from the driver writes nothing back.
        knob->sent.clear();
    }

    QWidget window;
    FakeHost host;
    RecordingKnob* knob = nullptr;
};

TEST_F(KnobTest, ReadsTheHardwarePanLimited) {
    struct Row {
        int32_t hardware, value;
        const char* shown;
    };
    // The two middle rows clamp to the ends of the range, 300 to 255 and -4 to 0; 46 is read
    // unchanged and is captioned "L 20".
    const Row rows[] = {{127, 127, "center"}, {300, 255, "R 31"}, {-4, 0, "L 31"}, {46, 46, "L 20"}};
    for (const Row& r : rows) {
        Start(r.hardware);
        EXPECT_EQ(knob->Value(), r.value);
        EXPECT_EQ(knob->Shown(), r.shown);
        EXPECT_TRUE(knob->sent.empty());
    }
}

TEST_F(KnobTest, PointsAtThePointerWhileDragged) {
    struct Row {
        const char* where;
        QPoint to;
        int32_t value;
        const char* shown;
    };
    // On a 42 x 42 knob the centre is (21, 21). A pointer at or below the centre gives an end of
    // the range: just right of straight down gives 255, and straight down gives 0. A point far
    // outside the widget still counts by its direction alone.
    const Row rows[] = {
        {"above", {21, 0}, 127, "center"},         {"far above, outside", {21, -200}, 127, "center"},
        {"left", {0, 21}, 46, "L 20"},             {"right", {41, 21}, 208, "R 20"},
        {"centre", {21, 21}, 0, "L 31"},           {"below", {21, 41}, 0, "L 31"},
        {"below and right", {22, 40}, 255, "R 31"},
    };
    for (const Row& r : rows) {
        // Each row starts again from 100, so a row passes only if the drag itself produces its
        // value.
        Start(100);
        QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        EXPECT_EQ(knob->Value(), 100) << "the press alone changes nothing";
        QTest::mouseMove(knob, r.to);
        QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, r.to);
        EXPECT_EQ(knob->Value(), r.value) << r.where;
        EXPECT_EQ(knob->Shown(), r.shown) << r.where;
        // A whole drag ends with exactly one write, the value at the release.
        EXPECT_EQ(knob->sent, std::vector<int32_t>{r.value}) << r.where;
    }
    // The last row left the value at 255; moving over the top with no button held must leave it
    // there.
    QTest::mouseMove(knob, QPoint(21, 0));
    EXPECT_EQ(knob->Value(), 255) << "no drag after the release";
}

TEST_F(KnobTest, KeysStepAndEveryKeyResends) {
    struct Row {
        int key;
        int32_t from, to;
        const char* shown;
    };
    // Steps are clamped at the ends, so Up from 254 gives 255 and Left from 2 gives 0. PageUp
    // moves 16, so 120 becomes 136, captioned "R 2". A key the knob does not handle (A) keeps the
    // value and still sends it once.
    const Row rows[] = {
        {Qt::Key_Home, 100, 255, "R 31"}, {Qt::Key_End, 100, 0, "L 31"},
        {Qt::Key_Up, 254, 255, "R 31"},   {Qt::Key_Left, 2, 0, "L 31"},
        {Qt::Key_PageUp, 120, 136, "R 2"}, {Qt::Key_A, 130, 130, "center"},
    };
    for (const Row& r : rows) {
        Start(r.from);
        QTest::keyClick(knob, static_cast<Qt::Key>(r.key));
        EXPECT_EQ(knob->Value(), r.to) << r.key;
        EXPECT_EQ(knob->Shown(), r.shown) << r.key;
        EXPECT_EQ(knob->sent, std::vector<int32_t>{r.to}) << r.key;
    }
}

TEST_F(KnobTest, DoubleClickAndCtrlPressCentre) {
    Start(10);
    // The double-click position does not matter; the value goes to the centre, 127.
    QTest::mouseDClick(knob, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(knob->Value(), 127);
    EXPECT_EQ(knob->sent.back(), 127);

    Start(200);
    // The knob learns that Ctrl is down from the platform's held-modifier state, not only from the
    // event, so both are set.
    platform::ScopedHeldModifiers ctrl(Qt::ControlModifier);
    QTest::mousePress(knob, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    // The press alone sends the centre value at once.
    EXPECT_EQ(knob->sent, std::vector<int32_t>{127});
    QTest::mouseMove(knob, QPoint(41, 21));
    QTest::mouseRelease(knob, Qt::LeftButton, Qt::ControlModifier, QPoint(41, 21));
    EXPECT_EQ(knob->Value(), 127) << "a Ctrl-press starts no drag";
    // A Ctrl-press must leave the host's focused list empty.
    EXPECT_TRUE(host.focused.empty());
}

TEST_F(KnobTest, DrawsTheFrameOfItsValue) {
    const QImage strip = Bitmap("velkknob");
    for (int32_t value : {0, 127, 255, 60}) {
        Start(value);
        // Frame() picks the frame of the current value, and the drawn knob must match that
        // 42-pixel-high frame of the strip.
        EXPECT_EQ(Drawn(*knob), artwork::Frame(strip, knob->Frame(), 42)) << value;
    }
    // If the strip's frames were all alike, the loop above would pass whatever frame was drawn;
    // this check shows that frame 0 and frame 19 differ.
    EXPECT_NE(artwork::Frame(strip, 0, 42), artwork::Frame(strip, 19, 42));
}

}  // namespace
