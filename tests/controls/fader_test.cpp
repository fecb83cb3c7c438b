#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "console/controls/bmpfader.h"
#include "console/controls/faderreadout.h"
#include "console/units/gainunits.h"
#include "console/controls/gang.h"
#include "fakehost.h"
#include "pixels.h"
#include "platform/dialogs.h"
#include "platform/keystate.h"

namespace {

// One logged write: the fader that sent it and the linear gain it sent; the pointer is only
// compared, never followed.
struct GainWrite {
    const CBmpFader* fader;
    int32_t linear;
};

// A fader bound to a pretend hardware gain that logs every write, shared
// between partners so the order of their writes shows.
class RecordingFader : public CBmpFader {
public:
    RecordingFader(QWidget* owner, IConsoleHost& host, std::vector<GainWrite>& log)
        : CBmpFader(owner, host, new TFaderReadout(owner)), log(log) {}
    // Logging before storing keeps the log in call order across both partners, and GetGainDriver
    // then reads back the last written gain.
    void SetGainDriver(int32_t linear) override {
        log.push_back({this, linear});
        hardware = linear;
    }
    int32_t GetGainDriver() override { return hardware; }
    QString Shown() const { return Readout()->text(); }

    // Unity until MakeFader overwrites it; this is what UpdateFromDriver reads.
    int32_t hardware = gain::kUnity;
    // Refers to the fixture's log, which every fader of a test shares.
    std::vector<GainWrite>& log;
};

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 518);
        window.show();
    }

    // Each call adds a new fader to the window and leaves earlier ones in place, so faders made in
    // a row loop stay alive and keep sharing the log. The hardware gain is set before
    // UpdateFromDriver so the fader starts out showing it; reading writes nothing.
    RecordingFader& MakeFader(int32_t hardwareLinear, int left = 33) {
        auto* f = new RecordingFader(&window, host, log);
        // Only x changes; the gang pair uses 33 and 87 so the two faders sit side by side.
        f->move(left, f->y());
        f->hardware = hardwareLinear;
        f->show();
        f->UpdateFromDriver();
        return *f;
    }

    // Presses `grabRow` rows below the thumb's top and drags to `toY`.
    void Drag(CBmpFader& f, int grabRow, int toY) {
        // x = 13 falls within the thumb's columns, and the press row is relative to the current
        // thumb top, so grabRow 0 is its top row.
        QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, f.Position() + grabRow));
        QTest::mouseMove(&f, QPoint(13, toY));
        QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, toY));
    }

    // Picks one fader's writes out of the shared log, in the order they were made.
    std::vector<int32_t> Writes(const CBmpFader& f) const {
        std::vector<int32_t> out;
        for (const GainWrite& w : log)
            if (w.fader == &f) out.push_back(w.linear);
        return out;
    }

    QWidget window;
    FakeHost host;
    std::vector<GainWrite> log;
};

// Zero, negative and 1 all read the -128 floor with the thumb at the bottom, 192; a gain above
// unity (6) puts the thumb 49 pixels above the travel's top. After a read, PreviousValue matches
// Value.
TEST_F(FaderTest, ReadsAndShowsTheHardwareGain) {
    struct Row {
        int32_t linear;
        const char* shown;
        int32_t position;
    };
    const Row rows[] = {{0, "-128", 192},       {-100, "-128", 192}, {1, "-128", 192},
                        {1677721, "-20", 106},  {16777216, "0", 0},  {33554432, "6", -49}};
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(r.linear);
        EXPECT_EQ(f.Shown(), r.shown) << r.linear;
        EXPECT_EQ(f.Position(), r.position) << r.linear;
        EXPECT_EQ(f.PreviousValue(), f.Value()) << r.linear;
    }
    EXPECT_TRUE(log.empty()) << "reading the hardware writes nothing";
}

// "-6" fits the 13-pixel box, so the geometry stays; "-128" widens it to fit the text, keeping the
// centre within one pixel and the top row unchanged.
TEST_F(FaderTest, ReadoutGrowsAboutItsCentreToShowTheFloor) {
    auto* readout = new TFaderReadout(&window);
    readout->setGeometry(31, 467, 13, 15);
    readout->show();
    readout->SetCaption(-6);
    EXPECT_EQ(readout->geometry(), QRect(31, 467, 13, 15));
    readout->SetCaption(-128);
    EXPECT_GE(readout->width(), readout->fontMetrics().horizontalAdvance("-128"));
    EXPECT_NEAR(readout->geometry().center().x(), QRect(31, 467, 13, 15).center().x(), 1);
    EXPECT_EQ(readout->y(), 467);

    // Set while hidden, fitted as it is shown.
    readout->hide();
    // While hidden, setting "-128" leaves the width at 13; the fit happens only when the readout
    // is shown.
    readout->SetCaption(-6);
    readout->setGeometry(31, 467, 13, 15);
    readout->SetCaption(-128);
    EXPECT_EQ(readout->width(), 13);
    readout->show();
    EXPECT_GE(readout->width(), readout->fontMetrics().horizontalAdvance("-128"));
}

// The expected picture paints every thumb pixel that differs from the key colour onto the
// background at row 106, so the key colour counts as transparent.
TEST_F(FaderTest, DrawsTheThumbOverTheTrackAtItsPosition) {
    RecordingFader& f = MakeFader(1677721);  // -20 dB, thumb at 106
    QImage expected = Bitmap("faderbackground");
    QImage thumb = Bitmap("faderthumb");
    // The thumb's bottom-left pixel gives the key colour.
    const QRgb key = thumb.pixel(0, thumb.height() - 1);
    {
        QPainter p(&expected);
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                if (thumb.pixel(x, y) != key) p.fillRect(x, 106 + y, 1, 1, QColor(thumb.pixel(x, y)));
    }
    EXPECT_EQ(Drawn(f), expected);
}

TEST_F(FaderTest, OnlyAPressOnTheThumbGrabsIt) {
    struct Row {
        int offset;  // from the thumb's top edge
        bool grabs;
    };
    // Offsets 0 through 20 from the thumb's top grab it; one row above (-1) or below (21) misses.
    const Row rows[] = {{0, true}, {20, true}, {10, true}, {-1, false}, {21, false}};
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(1677721);  // thumb at 106
        const int p = f.Position();
        QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, p + r.offset));
        QTest::mouseMove(&f, QPoint(13, p + r.offset + 30));
        QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, p + r.offset + 30));
        // A grabbed thumb follows the 30-pixel move; a missed press neither moves it nor writes.
        EXPECT_EQ(f.Position(), r.grabs ? p + 30 : p) << r.offset;
        EXPECT_EQ(Writes(f).empty(), !r.grabs) << r.offset;
    }
}

// 1000 clamps at the bottom and -300 at the top; 96 lies inside the travel and reads -17. Each row
// writes at least once, and the release ends the drag.
TEST_F(FaderTest, DragStopsAtTheTravelLimits) {
    struct Row {
        int toY;
        const char* shown;
        int32_t sent;
    };
    // The bottom shows -66 but sends the gain of -66.44 dB.
    const Row rows[] = {{1000, "-66", 7994}, {-300, "0", 16777216}, {96, "-17", 2302626}};
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(1677721);
        Drag(f, 0, r.toY);
        EXPECT_EQ(f.Shown(), r.shown) << r.toY;
        ASSERT_FALSE(Writes(f).empty());
        EXPECT_EQ(Writes(f).back(), r.sent) << r.toY;
        EXPECT_FALSE(f.Dragging());
    }
}

// At unity the thumb's top is at 0, so a press at row 2 grabs it. The move to (60, 400) is outside
// the control yet still drags, clamping at the bottom.
TEST_F(FaderTest, DragGoesOnOutsideTheControlAndStopsAtRelease) {
    RecordingFader& f = MakeFader(gain::kUnity);
    QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, 2));
    QTest::mouseMove(&f, QPoint(60, 400));
    EXPECT_EQ(f.Position(), f.TravelBottom());
    QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(60, 400));
    const size_t writes = log.size();
    QTest::mouseMove(&f, QPoint(13, 50));
    // The release ended the drag, so a later move writes nothing.
    EXPECT_EQ(log.size(), writes) << "a move after the release changes nothing";
    // The press asks the host for focus exactly once, for this fader.
    EXPECT_EQ(host.focused, std::vector<QWidget*>{&f});
}

TEST_F(FaderTest, CtrlPressOnTheThumbStartsNoDrag) {
    RecordingFader& f = MakeFader(1677721);
    // Holds Ctrl in the platform key state for the scope, alongside the modifier the events
    // themselves carry.
    platform::ScopedHeldModifiers ctrl(Qt::ControlModifier);
    QTest::mousePress(&f, Qt::LeftButton, Qt::ControlModifier, QPoint(13, f.Position() + 5));
    QTest::mouseMove(&f, QPoint(13, 10));
    QTest::mouseRelease(&f, Qt::LeftButton, Qt::ControlModifier, QPoint(13, 10));
    EXPECT_EQ(f.Shown(), "-20");
    EXPECT_TRUE(log.empty());
}

// Up, Down and End move one step, PageUp and PageDown move 6 dB, and Home goes to 0. Every result
// stays within -66..0: Up from +6 comes down to 0, and Down from the -128 floor rises to -66. End
// sends 8408, the linear gain of whole -66 dB, not the 7994 a drag to the bottom sends. Left,
// Right and A are not handled and write nothing. A handled key writes once even when the gain
// stays, as with Up at 0.
TEST_F(FaderTest, KeysStepTheGainWithinTheirRange) {
    struct Row {
        int key;
        int32_t startLinear;
        const char* shown;
        int32_t sent;  // -1: the key is not the fader's
    };
    const Row rows[] = {
        {Qt::Key_Up, 16777216, "0", 16777216},      {Qt::Key_Home, 1677721, "0", 16777216},
        {Qt::Key_End, 16777216, "-66", 8408},       {Qt::Key_PageDown, 16777216, "-6", 8408526},
        {Qt::Key_PageUp, 1677721, "-14", 3347494},  {Qt::Key_Down, 1677721, "-21", 1495270},
        {Qt::Key_Down, 8408, "-66", 8408},          {Qt::Key_Up, 33554432, "0", 16777216},
        {Qt::Key_Down, 0, "-66", 8408},             {Qt::Key_Left, 1677721, "-20", -1},
        {Qt::Key_Right, 1677721, "-20", -1},        {Qt::Key_A, 1677721, "-20", -1},
    };
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(r.startLinear);
        // The log is shared across rows, so clearing it makes log[0] this row's write.
        log.clear();
        QTest::keyClick(&f, static_cast<Qt::Key>(r.key));
        EXPECT_EQ(f.Shown(), r.shown) << r.key << " from " << r.startLinear;
        if (r.sent < 0) {
            EXPECT_TRUE(log.empty()) << r.key;
        } else {
            ASSERT_EQ(log.size(), 1u) << r.key;
            EXPECT_EQ(log[0].linear, r.sent) << r.key << " from " << r.startLinear;
        }
    }
}

// -70 is limited to -60 and 5 to 0. A non-number, an empty entry and Escape each keep -20, but
// every row still writes exactly once, sending the kept gain.
TEST_F(FaderTest, TypedGainIsLimitedAndSentEvenWhenUnchanged) {
    struct Row {
        const char* typed;
        bool ok;
        const char* shown;
        int32_t sent;
    };
    const Row rows[] = {{"-70", true, "-60", 16777},  {"5", true, "0", 16777216},
                        {"x", true, "-20", 1677721},  {"-12", false, "-20", 1677721},
                        {"-12", true, "-12", 4214246}, {"", true, "-20", 1677721}};
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(1677721);
        log.clear();
        // Answers the dialog the readout click opens: it clears the edit, types, then ends with
        // Return or Escape; an ASSERT failure here leaves only the callback.
        platform::ScopedDialogAnswer answer([&](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>("GainEdit");
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, r.typed);
            QTest::keyClick(edit, r.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        QTest::mouseClick(f.Readout(), Qt::LeftButton);
        // Exactly one dialog was opened and answered for the click.
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(f.Shown(), r.shown) << r.typed;
        ASSERT_EQ(log.size(), 1u) << r.typed;
        EXPECT_EQ(log[0].linear, r.sent) << r.typed;
    }
}

TEST_F(FaderTest, GainBelowMinus99IsOfferedWholeAndOkBringsItIntoRange) {
    // A zero gain reads -128: the edit box shows all four characters, so OK
    // without typing takes -128 and limits it to -60, not a cut "-12".
    struct Row {
        int32_t hardware;
        const char* offered;
    };
    // 167 reads -100, also four characters and also limited to -60 on OK.
    const Row rows[] = {{0, "-128"}, {167, "-100"}};
    for (const Row& r : rows) {
        RecordingFader& f = MakeFader(r.hardware);
        log.clear();
        QString offered;
        platform::ScopedDialogAnswer answer([&](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>("GainEdit");
            offered = edit->text();
            // With four characters already in the box, a fifth cannot be added at the end.
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClicks(edit, "5");
            EXPECT_EQ(edit->text(), offered) << "no fifth character can be typed";
            QTest::mouseClick(d.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        });
        QTest::mouseClick(f.Readout(), Qt::LeftButton);
        EXPECT_EQ(offered, r.offered);
        EXPECT_EQ(f.Shown(), "-60") << r.hardware;
        ASSERT_EQ(log.size(), 1u);
        // 16777 is the linear gain of -60 dB, as in the typed-gain table.
        EXPECT_EQ(log[0].linear, 16777) << r.hardware;
    }
}

// Typing stops after three characters, so "-456" becomes "-45"; Cancel leaves the fader at 0. A
// right-button click on the readout opens the dialog too.
TEST_F(FaderTest, GainEditTakesAtMostThreeCharacters) {
    RecordingFader& f = MakeFader(16777216);
    platform::ScopedDialogAnswer answer([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("GainEdit");
        edit->clear();
        QTest::keyClicks(edit, "-456");
        EXPECT_EQ(edit->text(), "-45");
        QTest::mouseClick(d.findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
    });
    QTest::mouseClick(f.Readout(), Qt::RightButton);
    EXPECT_EQ(answer.Answered(), 1) << "any button released over the readout opens it";
    EXPECT_EQ(f.Shown(), "0");
}

// A gang pair: `left` carries the pair's button.
class GangTest : public FaderTest {
protected:
    // Tests that loop call SetUp again, so each row gets a new gang and pair while the old ones
    // stay in the window. The host is a fixture member and carries over from one call to the next.
    // Clearing the log drops nothing, since MakeFader's read writes nothing.
    void SetUp() override {
        FaderTest::SetUp();
        gang = new TGang(&window, host);
        left = &MakeFader(gain::kUnity, 33);
        right = &MakeFader(1677721, 87);  // -20 dB: value 500
        left->partner = right;
        right->partner = left;
        // Both faders share the one gang button.
        left->gangButton = right->gangButton = gang;
        log.clear();
    }
    TGang* gang = nullptr;
    RecordingFader* left = nullptr;
    RecordingFader* right = nullptr;
};

// Dragging left's thumb to 40 takes its value from 1000 to 812, a change of -188. The partner
// follows to 500 - 188 = 312 when engaged without Shift or disengaged with Shift; otherwise it
// stays at 500.
TEST_F(GangTest, DragMovesThePartnerByTheSameFaderValueWhenLinked) {
    struct Row {
        bool engaged;
        bool shift;
        int32_t partnerValue;
    };
    // Shift held inverts the link for the step.
    const Row rows[] = {{true, false, 312}, {true, true, 500}, {false, true, 312},
                        {false, false, 500}};
    for (const Row& r : rows) {
        SetUp();
        gang->SetEngaged(r.engaged);
        platform::ScopedHeldModifiers held(r.shift ? Qt::ShiftModifier : Qt::NoModifier);
        Drag(*left, 5, 45);  // thumb to 40: value 812
        EXPECT_EQ(left->Value(), 812);
        EXPECT_EQ(right->Value(), r.partnerValue) << r.engaged << r.shift;
        // The partner is written once exactly when it followed, and not at all otherwise.
        EXPECT_EQ(right->Value() == 312, Writes(*right).size() == 1);
    }
}

// The partner's write is logged before the moving fader's own, for a drag and for a key alike.
TEST_F(GangTest, PartnerIsWrittenBeforeTheFaderOnDragAndKeys) {
    Drag(*left, 5, 45);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fader, right);
    // The partner is sent the linear gain of value 312 over the 0..192 travel.
    EXPECT_EQ(log[0].linear, gain::MapValue(312, {0, 192}).gainLinear);
    EXPECT_EQ(log[1].fader, left);
    log.clear();
    QTest::keyClick(left, Qt::Key_PageUp);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fader, right);
    EXPECT_EQ(log[1].fader, left);
}

// A typed gain writes the fader first (8408526 for -6) and the partner after. With Shift held, the
// partner still follows by the same value change: 500 + (812 - 1000) = 312.
TEST_F(GangTest, TypedGainWritesTheFaderFirstAndIgnoresShift) {
    platform::ScopedHeldModifiers shift(Qt::ShiftModifier);
    platform::ScopedDialogAnswer answer([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("GainEdit");
        edit->clear();
        QTest::keyClicks(edit, "-6");
        QTest::mouseClick(d.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    });
    QTest::mouseClick(left->Readout(), Qt::LeftButton);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fader, left);
    EXPECT_EQ(log[0].linear, 8408526);
    EXPECT_EQ(log[1].fader, right);
    EXPECT_EQ(right->Value(), 500 + 812 - 1000);
}

// Raising right by 50 pixels would push left above 1000, so left stops there.
TEST_F(GangTest, PartnerAtItsLimitLosesTheOffset) {
    // 500 apart in fader value; raising the lower one tops the partner out.
    Drag(*right, 5, right->Position() - 50);
    EXPECT_EQ(left->Value(), 1000);
    const int32_t raised = right->Value();
    ASSERT_GT(raised, 500);
    // With the grab at row 5, a target of 111 brings the thumb's top back to 106, so left drops by
    // the same value right lost and the gap shrinks from 500 to 1000 - raised.
    Drag(*right, 5, 106 + 5);  // back down near 500
    EXPECT_EQ(left->Value(), 1000 - (raised - right->Value()));
    EXPECT_EQ(left->Value() - right->Value(), 1000 - raised) << "only the offset at the limit is kept";
}

// Each row takes away one condition: a zero-width gang button in the model, no partner, or no gang
// button on the fader. Without any one of them, End on left leaves right at 500 and unwritten.
TEST_F(GangTest, NoFollowWithoutGangButtonsOrPartnerOrButton) {
    struct Row {
        bool modelHasGangs, hasPartner, hasButton;
    };
    const Row rows[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const Row& r : rows) {
        SetUp();
        if (!r.modelHasGangs) host.model.gangButton.width = 0;
        if (!r.hasPartner) left->partner = nullptr;
        if (!r.hasButton) left->gangButton = nullptr;
        QTest::keyClick(left, Qt::Key_End);
        EXPECT_EQ(right->Value(), 500);
        EXPECT_TRUE(Writes(*right).empty());
        // The host outlives the SetUp calls, so the width is put back for the next row.
        host.model.gangButton.width = 46;
    }
}

}  // namespace
