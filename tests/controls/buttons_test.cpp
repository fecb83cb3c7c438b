/*
 * Exercises the console's bitmap buttons in a shown Qt window against a fake host. The tests cover
 * the frame drawn for each state, placement for each model, how mute and solo reach the driver,
 * mute linking through the gang button, and panel buttons acting on release. RecordingMute and
 * RecordingSolo replace the driver calls with a list of sent values and a settable hardware value,
 * so a test can see what each click would have written. ButtonTest supplies the window and host,
 * and Make builds a button on that window and shows it.
 */
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "console/controls/artwork.h"
#include "console/controls/gang.h"
#include "console/controls/mute.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/solo.h"
#include "fakehost.h"
#include "pixels.h"
#include "platform/keystate.h"

namespace {

// GetMuteDriver answers with hardware, so UpdateFromDriver takes whatever value the test stored
// there.
class RecordingMute : public TMute {
public:
    using TMute::TMute;
    void SetMuteDriver(int32_t on) override { sent.push_back(on); }
    int32_t GetMuteDriver() override { return hardware; }
    int32_t hardware = 0;
    std::vector<int32_t> sent;
};

class RecordingSolo : public TSolo {
public:
    using TSolo::TSolo;
    void SetSoloDriver(int32_t on) override { sent.push_back(on); }
    int32_t GetSoloDriver() override { return hardware; }
    int32_t hardware = 0;
    std::vector<int32_t> sent;
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 518);
        window.show();
    }
    template <typename T>
    T* Make() {
        auto* b = new T(&window, host);
        b->show();
        return b;
    }
    // The point (5, 5) lies inside even the smallest button here, 46 by 19 pixels.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    QWidget window;
    FakeHost host;
};

// The name of the button's artwork strip, a factory for the button, and the expected frame height
// in pixels.
struct FrameCase {
    const char* resource;
    std::function<CBmpButton*(QWidget*, IConsoleHost&)> make;
    int height;
};

TEST_F(ButtonTest, DrawsTheFrameOfItsState) {
    const FrameCase cases[] = {
        {"velkmutebutton", [](QWidget* w, IConsoleHost& h) { return new TMute(w, h); }, 19},
        {"velksolobutton", [](QWidget* w, IConsoleHost& h) { return new TSolo(w, h); }, 19},
        {"velkgangbutton", [](QWidget* w, IConsoleHost& h) { return new TGang(w, h); }, 19},
        {"velksettingsbutton", [](QWidget* w, IConsoleHost& h) { return new TSettingsButton(w, h); }, 24},
        {"velkloadbutton", [](QWidget* w, IConsoleHost& h) { return new TLoad(w, h); }, 24},
        {"velksavebutton", [](QWidget* w, IConsoleHost& h) { return new TSave(w, h); }, 24},
    };
    for (const FrameCase& c : cases) {
        const QImage strip = Bitmap(c.resource);
        std::unique_ptr<CBmpButton> b(c.make(&window, host));
        b->show();
        ASSERT_EQ(b->height(), c.height) << c.resource;
        // Starting state, toggled, disabled: frames 0/2, 2/0, 1.
        const int start = b->FrameIndex();
        EXPECT_EQ(Drawn(*b), artwork::Frame(strip, start, c.height)) << c.resource;
        b->ButtonOnClick();
        // Panel buttons are left out of the toggle check; a click runs their action and leaves
        // them at frame 0.
        if (dynamic_cast<TPanelButton*>(b.get()) == nullptr) {
            EXPECT_EQ(b->FrameIndex(), 2 - start) << c.resource;
            EXPECT_EQ(Drawn(*b), artwork::Frame(strip, 2 - start, c.height)) << c.resource;
        }
        b->setEnabled(false);
        EXPECT_EQ(Drawn(*b), artwork::Frame(strip, 1, c.height)) << c.resource;
        // Frames 0 and 2 must differ, or the toggle checks above could pass without any change
        // being drawn.
        EXPECT_NE(artwork::Frame(strip, 0, c.height), artwork::Frame(strip, 2, c.height));
    }
}

TEST_F(ButtonTest, PlacesThemselvesFromTheModel) {
    // A host reporting the CB12 model code; the last row expects its Save button 108 pixels
    // further right than on the default host.
    FakeHost cb12(wire::kModelCodeCB12);
    struct Row {
        QWidget* button;
        QRect place;
    };
    // The expected geometry is x, y, width, height.
    const Row rows[] = {
        {new TMute(&window, host), {14, 214, 46, 19}},    {new TSolo(&window, host), {14, 193, 46, 19}},
        {new TGang(&window, host), {42, 489, 46, 19}},    {new TSettingsButton(&window, host), {572, 52, 70, 24}},
        {new TLoad(&window, host), {572, 80, 70, 24}},    {new TSave(&window, host), {572, 108, 70, 24}},
        {new TSave(&window, cb12), {680, 108, 70, 24}},
    };
    for (const Row& r : rows) EXPECT_EQ(r.button->geometry(), r.place);
}

TEST_F(ButtonTest, MuteReadsTheHardwareAndOnlyWritesOnceHooked) {
    auto* mute = Make<RecordingMute>();
    // Any nonzero hardware value reads as down.
    mute->hardware = 5;
    mute->UpdateFromDriver();
    EXPECT_TRUE(mute->Down());
    Click(mute);
    EXPECT_FALSE(mute->Down());
    EXPECT_TRUE(mute->sent.empty()) << "not hooked yet: a click only toggles";
    mute->HookChangesToDriver();
    Click(mute);
    // Trace: the button reads down, an unhooked click lifts it and sends nothing, and the hooked
    // click presses it again and sends 1.
    EXPECT_EQ(mute->sent, std::vector<int32_t>{1});
}

TEST_F(ButtonTest, MuteCarriesItsPartnerWhenTheLinkIsOn) {
    struct Row {
        bool engaged, shift, clickedDown, partnerDown;
        bool expectClicked, expectPartner;
        bool partnerWritten;
    };
    // Each row gives the link state, whether Shift is held, the two start states, the two expected
    // states, and whether the partner is written. Shift inverts the link: with the link on, only
    // the clicked mute changes; with it off, both change. A partner already in the target state is
    // still written.
    const Row rows[] = {
        {true, false, false, true, true, true, true},     // both end muted
        {true, false, true, true, false, false, true},    // both unmuted
        {true, true, false, false, true, false, false},   // Shift: only the clicked one
        {false, true, false, false, true, true, true},    // released + Shift: both
        {false, false, false, false, true, false, false},
    };
    for (const Row& r : rows) {
        auto* gang = Make<TGang>();
        auto* a = Make<RecordingMute>();
        auto* b = Make<RecordingMute>();
        a->partner = b;
        b->partner = a;
        a->gangButton = b->gangButton = gang;
        gang->SetEngaged(r.engaged);
        a->hardware = r.clickedDown;
        b->hardware = r.partnerDown;
        for (auto* m : {a, b}) {
            m->UpdateFromDriver();
            m->HookChangesToDriver();
        }
        // The modifier is held only for this row's click, since the guard ends with each
        // iteration.
        platform::ScopedHeldModifiers held(r.shift ? Qt::ShiftModifier : Qt::NoModifier);
        Click(a);
        EXPECT_EQ(a->Down(), r.expectClicked);
        EXPECT_EQ(b->Down(), r.expectPartner);
        // The clicked mute always sends exactly one value, its new state.
        EXPECT_EQ(a->sent, std::vector<int32_t>{r.expectClicked});
        EXPECT_EQ(b->sent.size(), r.partnerWritten ? 1u : 0u);
        if (r.partnerWritten) {
            EXPECT_EQ(b->sent[0], r.expectPartner);
            // A written partner is also redrawn with frame 2 when muted and frame 0 when not.
            EXPECT_EQ(Drawn(*b), artwork::Frame(Bitmap("velkmutebutton"), r.expectPartner ? 2 : 0, 19));
        }
    }
}

// The button only sends what it shows: the count is the mixer model's,
// which hears every solo from wherever it comes.
TEST_F(ButtonTest, SoloClicksSendTheirStateAndKeepNoCount) {
    auto* solo = Make<RecordingSolo>();
    solo->UpdateFromDriver();
    solo->HookChangesToDriver();
    // The preset count of 3 must survive both clicks unchanged.
    host.soloCount = 3;
    Click(solo);
    Click(solo);
    EXPECT_EQ(host.soloCount, 3);
    // From up, the first click sends 1 and the second sends 0.
    EXPECT_EQ(solo->sent, (std::vector<int32_t>{1, 0}));
}

TEST_F(ButtonTest, GangStartsEngagedAndOnlyToggles) {
    auto* gang = Make<TGang>();
    EXPECT_TRUE(gang->Engaged());
    Click(gang);
    EXPECT_FALSE(gang->Engaged());
}

TEST_F(ButtonTest, PanelButtonRunsItsActionOnlyWhenReleasedOverIt) {
    struct Row {
        std::function<TPanelButton*()> make;
        const char* action;
    };
    const Row rows[] = {
        {[&] { return Make<TSettingsButton>(); }, "settings"},
        {[&] { return Make<TLoad>(); }, "load"},
        {[&] { return Make<TSave>(); }, "save"},
    };
    for (const Row& r : rows) {
        host.actions.clear();
        TPanelButton* b = r.make();
        // The press lands inside the button, and the release at x = 200 lands beyond its 70-pixel
        // width, which takes the press back.
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(b->FrameIndex(), 2) << "the press shows lit";
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        EXPECT_TRUE(host.actions.empty()) << r.action;
        EXPECT_EQ(b->FrameIndex(), 0) << "a press taken back lets go";

        // A press and release both inside the button runs the action exactly once and returns to
        // frame 0.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(host.actions, std::vector<std::string>{r.action});
        EXPECT_EQ(b->FrameIndex(), 0);
    }
}

TEST_F(ButtonTest, RightButtonDoesNotClick) {
    auto* mute = Make<RecordingMute>();
    mute->HookChangesToDriver();
    // A right click neither toggles the mute nor sends anything, even once hooked.
    QTest::mouseClick(mute, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(mute->Down());
    EXPECT_TRUE(mute->sent.empty());
}

}  // namespace
