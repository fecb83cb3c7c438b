// The console while its interface comes and goes: unplugged and plugged
// back, switched off and on, its daemon killed and started again, another
// model in its place, and the interface lost in the middle of a drag, a
// save, a load or a close. Each row runs against a coralsim daemon of its
// own and checks what the desk shows and what the interface holds after.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "console/controls/bmpfader.h"
#include "console/units/gainunits.h"
#include "console/controls/mute.h"
#include "console/sessions/flashsession.h"
#include "console/sessions/sessionfiles.h"
#include "console/shell/consoleform.h"
#include "platform/filedialogs.h"
#include "tests/faults/rig.h"
#include "tests/tools/json_lite.h"

namespace {

namespace fs = std::filesystem;
using namespace faulttest;

// Offline captions end with this suffix. A row may also name it as the caption it must end with,
// and the test body checks that an online desk's caption no longer contains it.
constexpr const char* kDisconnected = " - disconnected";

// Declared ahead because each row's run takes the fixture, while the fixture is parameterised on
// the row type.
class Hotplug;

// One row. Its name labels the test through PrintTo and the instantiation's name generator. Run
// acts out the scenario, and the test body checks onlineAfter and captionEnds once run returns.
struct HotplugCase {
    const char* name;
    // Does what the user and the world do; may check what holds on the way.
    std::function<void(Hotplug&)> run;
    // When false, the test body stops after the caption check and skips the meter and control
    // checks for an online desk.
    bool onlineAfter;
    const char* captionEnds;  // what the caption ends with afterwards; null: any session name
};

// The rig is started in the test body, not in SetUp. Each row's run therefore gets a fixture whose
// rig has already started and prepared the earlier and newer sessions.
class Hotplug : public testing::TestWithParam<HotplugCase> {
public:
    TConsoleForm& Form() { return *rig.Console(); }
    e2e::SimDaemon& Sim() { return rig.Sim(); }

    // Reads an integer at a dotted path in the simulator's state for the named interface. A
    // missing path gives -1, so it can never meet the 0 or 1 that callers expect.
    int64_t State(const std::string& path, const char* name = kInterface) {
        return testjson::IntAt(Sim().State(name), path).value_or(-1);
    }

    // Polls until the desk counts the interface as gone.
    void PollUntilOffline() {
        // Exactly kFailedPollsOffline failed polls. Before each one the desk must still be online,
        // and after the last it must be offline. With a limit of 3, polls 0, 1 and 2 each see it
        // online, and the ASSERT below sees it offline.
        for (int i = 0; i < TConsoleForm::kFailedPollsOffline; ++i) {
            EXPECT_TRUE(Form().Online()) << "offline after only " << i << " failed polls";
            Form().MeterPing();
        }
        ASSERT_FALSE(Form().Online());
        ExpectOfflineDesk();
    }

    // What an offline desk shows, and that a click on it sends nothing.
    void ExpectOfflineDesk() {
        TConsoleForm& form = Form();
        // Either caption counts: the disconnected suffix, or the one shown when another model took
        // the place, so another_model_appears can use this too.
        EXPECT_TRUE(form.windowTitle().endsWith(QString::fromLatin1(kDisconnected)) ||
                    form.windowTitle().contains(QStringLiteral("restart to use it")))
            << form.windowTitle().toStdString();
        EXPECT_FALSE(form.SoloLampLit() || form.MidiInLampLit() || form.MidiOutLampLit());
        // Input 3's mute is the probe. It must be disabled, and a click on it must leave its state
        // as it was.
        TMute& mute = *form.InputStrip(3).StripMute();
        EXPECT_FALSE(mute.isEnabled());
        const bool was = mute.Down();
        QTest::mouseClick(&mute, Qt::LeftButton);
        EXPECT_EQ(was, mute.Down()) << "an offline click changed the desk";
    }

    // A click on the desk that must reach the interface.
    void ExpectClickReaches(int input) {
        TMute& mute = *Form().InputStrip(input).StripMute();
        ASSERT_TRUE(mute.isEnabled());
        const bool was = mute.Down();
        QTest::mouseClick(&mute, Qt::LeftButton);
        EXPECT_EQ(!was, mute.Down());
        // The interface must hold the new state. If the button was down, the click raises it and
        // the interface reads 0; if it was up, the interface reads 1.
        EXPECT_EQ(was ? 0 : 1, State("inputs." + std::to_string(input) + ".monitor.0.mute"));
    }

    // The file's whole contents, compared before and after a save. A missing file yields an empty
    // string.
    std::string FileBytes(const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    Rig rig;
};

// A fader's thumb dragged to show `value`.
QPoint ThumbAt(CBmpFader& fader, int32_t value) {
    return QPoint(13, gain::ValueToPosition(value, 0, fader.TravelBottom()) + 5);
}

const HotplugCase kCases[] = {
    {"unplug_then_replug",
     [](Hotplug& t) {
         t.Sim().Ctl({"unplug", kInterface});
         t.PollUntilOffline();
         // The unplugged interface is still listed, but a reconnect must not take it.
         t.Form().TryReconnect();
         EXPECT_FALSE(t.Form().Online()) << "listed but unplugged: not taken";
         t.Sim().Ctl({"replug", kInterface});
         t.Form().TryReconnect();
         t.ExpectClickReaches(2);
     },
     true, "Flash Settings"},
    {"power_cycle",
     [](Hotplug& t) {
         t.ExpectClickReaches(1);
         t.Sim().Ctl({"power-cycle", kInterface});
         t.PollUntilOffline();
         t.Form().TryReconnect();
         ASSERT_TRUE(t.Form().Online());
         // After the power cycle, the mute that ExpectClickReaches(1) toggled reads back as the
         // power-on value. Both the desk and the interface must show it off.
         EXPECT_FALSE(t.Form().InputStrip(1).StripMute()->Down())
             << "the desk must show the power-on mixer it read back";
         EXPECT_EQ(0, t.State("inputs.1.monitor.0.mute"));
         t.ExpectClickReaches(1);
     },
     true, "Flash Settings"},
    {"daemon_killed_and_restarted",
     [](Hotplug& t) {
         t.Sim().Kill();
         t.PollUntilOffline();
         t.Form().TryReconnect();
         EXPECT_FALSE(t.Form().Online());
         std::string error;
         ASSERT_TRUE(t.Sim().Start({"cb8"}, error)) << error;
         t.Form().TryReconnect();
         t.ExpectClickReaches(4);
     },
     true, "Flash Settings"},
    {"another_model_appears",
     [](Hotplug& t) {
         t.Sim().Kill();
         t.PollUntilOffline();
         std::string error;
         // The daemon returns with a different model, so the desk must stay offline.
         ASSERT_TRUE(t.Sim().Start({"cb12"}, error)) << error;
         t.Form().TryReconnect();
         t.ExpectOfflineDesk();
         // ExpectOfflineDesk's click on input 3 must not have reached the new model, whose mute
         // stays 0.
         EXPECT_EQ(0, t.State("inputs.3.monitor.0.mute", "01-cb12")) << "the other model was written";
     },
     false, " - a CoralBeam12 is connected; restart to use it"},
    {"unplug_during_a_drag",
     [](Hotplug& t) {
         CBmpFader& fader = *t.Form().InputStrip(0).StripFader();
         QTest::mousePress(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(13, fader.Position() + 5));
         QTest::mouseMove(&fader, ThumbAt(fader, 400));
         // The interface's gain after the move to 400. The move to 700 comes after the unplug, so
         // once the desk reconnects, both the interface and the desk must still hold this value.
         const int64_t reached = t.State("inputs.0.monitor.0.gain");
         EXPECT_EQ(fader.GainLinear(), reached);
         t.Sim().Ctl({"unplug", kInterface});
         QTest::mouseMove(&fader, ThumbAt(fader, 700));
         t.PollUntilOffline();
         // Going offline must end the drag before the button is released.
         EXPECT_FALSE(fader.Dragging()) << "a drag cut off by the offline desk must end";
         QTest::mouseRelease(&fader, Qt::LeftButton, Qt::NoModifier, ThumbAt(fader, 700));
         t.Sim().Ctl({"replug", kInterface});
         t.Form().TryReconnect();
         ASSERT_TRUE(t.Form().Online());
         EXPECT_EQ(reached, t.State("inputs.0.monitor.0.gain"));
         EXPECT_EQ(reached, fader.GainLinear()) << "the desk must show what the interface holds";
     },
     true, "Flash Settings"},
    {"unplug_during_save",
     [](Hotplug& t) {
         const QString file = t.rig.EarlierFile();
         const std::string before = t.FileBytes(file);
         platform::ScopedFileDialogAnswer dialogs{
             [&](const platform::FileDialogRequest&) { return std::optional<QString>(file); }};
         // The fault strikes before the 40th monitor-gain read in the save's capture, so the save
         // fails partway.
         t.rig.Arm(wire::op::kGetMonitorGain, 40, [&t] { t.Sim().Ctl({"unplug", kInterface}); });
         t.Form().SaveButtonClick();
         EXPECT_TRUE(t.rig.Fired());
         EXPECT_EQ(1, t.rig.BoxesSaying("did not answer"));
         EXPECT_EQ(before, t.FileBytes(file)) << "the earlier file changed";
         // A failed save must not rename the current session after the file.
         EXPECT_NE(file, t.Form().CurrentSessionName());
         t.PollUntilOffline();
         t.Form().SaveButtonClick();
         // The box count is cumulative. A save attempted while offline must add a second box and
         // leave the file alone.
         EXPECT_EQ(2, t.rig.BoxesSaying("did not answer")) << "an offline save is refused too";
         EXPECT_EQ(before, t.FileBytes(file));
     },
     false, kDisconnected},
    {"unplug_during_load",
     [](Hotplug& t) {
         const QString file = t.rig.EarlierFile();
         platform::ScopedFileDialogAnswer dialogs{
             [&](const platform::FileDialogRequest&) { return std::optional<QString>(file); }};
         // The fault strikes before the 30th gain write of the load, so part of the session may
         // already have reached the interface.
         t.rig.Arm(wire::op::kSetMonitorGain, 30, [&t] { t.Sim().Ctl({"unplug", kInterface}); });
         t.Form().LoadButtonClick();
         EXPECT_TRUE(t.rig.Fired());
         t.PollUntilOffline();
         // Counted first because the interrupted load's own boxes are not fixed here. Only the
         // offline load must add exactly one.
         const int boxes = t.rig.BoxesSaying("no session was loaded");
         t.Form().LoadButtonClick();
         EXPECT_EQ(boxes + 1, t.rig.BoxesSaying("no session was loaded"));
         t.Sim().Ctl({"replug", kInterface});
         t.Form().TryReconnect();
         ASSERT_TRUE(t.Form().Online());
         // Whatever part of the load arrived, the desk's faders on inputs 0 and 5 must match the
         // interface's gains.
         for (int input : {0, 5})
             EXPECT_EQ(t.State("inputs." + std::to_string(input) + ".monitor.0.gain"),
                       t.Form().InputStrip(input).StripFader()->GainLinear())
                 << "input " << input << ": the desk must show what the interface holds";
     },
     true, nullptr},
    {"an_answer_missing_from_the_close",
     [](Hotplug& t) {
         // One request of the close's capture fails, the rest are answered:
         // the flash must keep its session rather than store a hole.
         t.rig.Arm(wire::op::kGetMonitorPan, 7, [&t] { t.Sim().Ctl({"fail", kInterface, "1"}); });
         t.rig.CloseConsole();
         EXPECT_TRUE(t.rig.Fired());
         int crcBoxes = 0;
         EXPECT_EQ(kEarlierName, t.rig.NameAtNextStart(crcBoxes));
         EXPECT_EQ(0, crcBoxes);
         // Reopened so that the test body finds a console to check.
         t.rig.OpenConsole();
     },
     true, "Flash Settings"},
    {"quick_save_of_the_flash_session",
     [](Hotplug& t) {
         // A precondition: the desk must start on the flash session, or the quick save below tests
         // something else.
         ASSERT_EQ(QString::fromLatin1(session::kFlashSessionName), t.Form().CurrentSessionName());
         const fs::path stray = fs::current_path() / session::kFlashSessionName;
         QTest::keyClick(&t.Form(), Qt::Key_F);
         EXPECT_FALSE(fs::exists(stray)) << "a file named after the flash session was written";
         // With look-only set, the close stores nothing. Finding the newer name at the next start
         // then shows that the 'F' key stored the session to flash.
         t.Form().SetLookOnly(true);  // the close stores nothing: what is there came from 'F'
         t.rig.CloseConsole();
         int crcBoxes = 0;
         EXPECT_EQ(kNewerName, t.rig.NameAtNextStart(crcBoxes));
         t.rig.OpenConsole();
     },
     true, "Flash Settings"},
    {"a_change_made_elsewhere_shows_while_a_drag_goes_on",
     [](Hotplug& t) {
         CBmpFader& dragged = *t.Form().InputStrip(0).StripFader();
         CBmpFader& other = *t.Form().InputStrip(1).StripFader();
         QTest::mousePress(&dragged, Qt::LeftButton, Qt::NoModifier, QPoint(13, dragged.Position() + 5));
         QTest::mouseMove(&dragged, ThumbAt(dragged, 500));
         // The gain in the user's hand. The outside set on input 0 must not move it, while the
         // outside set on input 1 must show on the other fader within a second.
         const int32_t held = dragged.GainLinear();
         ASSERT_EQ(0, t.Sim().Coralctl({"-d", "0", "set", "monitor-gain", "1", "0", "-20dB"}).exitCode);
         ASSERT_EQ(0, t.Sim().Coralctl({"-d", "0", "set", "monitor-gain", "0", "0", "-30dB"}).exitCode);
         EXPECT_TRUE(QTest::qWaitFor([&] { return other.GainDb() == -20; }, 1000))
             << "the change made elsewhere did not show within a second: " << other.GainDb();
         EXPECT_EQ(held, dragged.GainLinear()) << "the fader in the user's hand was moved";
         QTest::mouseMove(&dragged, ThumbAt(dragged, 480));
         QTest::mouseRelease(&dragged, Qt::LeftButton, Qt::NoModifier, ThumbAt(dragged, 480));
         // After release, the interface holds the dragged value, not the -30 dB set elsewhere
         // during the drag.
         EXPECT_EQ(dragged.GainLinear(), t.State("inputs.0.monitor.0.gain"));
     },
     true, "Flash Settings"},
};

void PrintTo(const HotplugCase& c, std::ostream* os) { *os << c.name; }

// Each row runs the same checks. The rig is started and sessions are prepared, the row acts, and
// then the desk's online state and caption are compared with the row's.
TEST_P(Hotplug, DeskAndInterfaceAgreeAfterwards) {
    std::string error;
    ASSERT_TRUE(rig.Start(error)) << error;
    ASSERT_TRUE(rig.PrepareEarlierAndNewer());
    const HotplugCase& c = GetParam();
    c.run(*this);
    // An ASSERT inside a row's lambda returns only from the lambda, so a fatal failure is checked
    // for here.
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, rig.Console());
    TConsoleForm& form = Form();
    EXPECT_EQ(c.onlineAfter, form.Online());
    if (c.captionEnds) {
        EXPECT_TRUE(form.windowTitle().endsWith(QString::fromLatin1(c.captionEnds)))
            << form.windowTitle().toStdString();
    }
    // Rows that end offline stop here. Only online desks go on to the meter and control checks.
    if (!c.onlineAfter) return;
    EXPECT_FALSE(form.windowTitle().contains(QString::fromLatin1(kDisconnected)));
    // Online again: the meters run and the controls take input.
    form.MeterPing();
    EXPECT_NE(nullptr, form.LastMeters());
    EXPECT_TRUE(form.InputStrip(0).StripFader()->isEnabled());
    EXPECT_TRUE(form.MeterTimerActive());
}

// Uses each row's name as the test name, so the row names must be valid test names.
INSTANTIATE_TEST_SUITE_P(Cases, Hotplug, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HotplugCase>& info) { return info.param.name; });

}  // namespace
