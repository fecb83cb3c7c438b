// Undo and redo on the console window: real presses, drags and keys on the
// desk of a simulated interface; what one Ctrl+Z and one Ctrl+Shift+Z (or
// Ctrl+Y) put back in the interface and on the controls.
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include <QFile>
#include <QWheelEvent>

#include "console/sessions/sessionfiles.h"
#include "console/sessions/sessionrecord.h"
#include "console/strips/bindings.h"
#include "platform/filedialogs.h"
#include "tests/shell/console_fixture.h"
#include "tests/tools/json_lite.h"

namespace {

using shelltest::ConsoleTest;

int64_t State(testsupport::SimInterface& sim, const std::string& path) {
    return testjson::IntAt(sim.Sim().StateJson(), path).value_or(-1);
}

// Grabs the thumb and drags it down one row at a time, `rows` moves, then
// lets go: a drag of that many values.
void DragDown(CBmpFader& f, int rows) {
    const int grab = 5;
    const int from = f.Position() + grab;
    QTest::mousePress(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, from));
    for (int row = 1; row <= rows; ++row) QTest::mouseMove(&f, QPoint(13, from + row));
    QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(13, from + rows));
}

struct Shown {
    const char* path;
    // What the desk shows of it now, or null when it is not on the desk.
    std::function<int64_t(TConsoleForm&)> control;
};

struct DeskCase {
    const char* name;
    std::function<void(TConsoleForm&)> gesture;
    // The values the gesture changed, in the interface and on the desk.
    std::vector<Shown> values;
    int steps;    // the undos that take all of it back, and the redos again
    int redoKey;  // Qt::Key_Z with Shift, or Qt::Key_Y
    uint16_t displayedBus;  // the pair shown after the gesture, and after undo and redo
};

int64_t FaderGain(CBmpFader* f) { return f->GainLinear(); }

const DeskCase kDeskCases[] = {
    {"a ganged drag of 40 rows",
     [](TConsoleForm& c) { DragDown(*c.InputStrip(2).fader, 40); },
     {{"inputs.2.monitor.0.gain", [](TConsoleForm& c) { return FaderGain(c.InputStrip(2).fader); }},
      {"inputs.3.monitor.0.gain", [](TConsoleForm& c) { return FaderGain(c.InputStrip(3).fader); }}},
     1, Qt::Key_Z, 0},
    {"a mute",
     [](TConsoleForm& c) { QTest::mouseClick(c.InputStrip(4).mute, Qt::LeftButton); },
     {{"inputs.4.monitor.0.mute", [](TConsoleForm& c) -> int64_t { return c.InputStrip(4).mute->Down(); }}},
     1, Qt::Key_Y, 0},
    {"a solo",
     [](TConsoleForm& c) { QTest::mouseClick(c.InputStrip(5).solo, Qt::LeftButton); },
     {{"inputs.5.monitor.0.solo", [](TConsoleForm& c) -> int64_t { return c.InputStrip(5).solo->Down(); }},
      {"", [](TConsoleForm& c) -> int64_t { return c.SoloCount(); }}},
     1, Qt::Key_Z, 0},
    {"a pan by keys is one step per key, the last one undone",
     [](TConsoleForm& c) {
         QTest::keyClick(c.InputStrip(6).panKnob, Qt::Key_Right);
         QTest::keyClick(c.InputStrip(6).panKnob, Qt::Key_Right);
     },
     {{"inputs.6.monitor.0.pan", [](TConsoleForm& c) -> int64_t { return c.InputStrip(6).panKnob->Value(); }}},
     2, Qt::Key_Z, 0},
    {"a master drag undone on another pair, which stays shown",
     [](TConsoleForm& c) {
         DragDown(*c.MasterSection()->faders[0], 40);
         QTest::keyClick(c.MasterSection()->faders[0], Qt::Key_F3);
     },
     {{"busses.0.gain", nullptr}, {"busses.1.gain", nullptr}},
     1, Qt::Key_Y, 4},
};

class DeskUndoTest : public ConsoleTest, public testing::WithParamInterface<DeskCase> {};

TEST_P(DeskUndoTest, OneUndoPutsBackTheGestureAndOneRedoDoesItAgain) {
    const DeskCase& c = GetParam();
    TConsoleForm& console = Open(coralsim::Model::CB8);
    auto snapshot = [&] {
        std::vector<int64_t> v;
        for (const Shown& s : c.values) {
            if (*s.path) v.push_back(State(*sim, s.path));
            if (s.control) v.push_back(s.control(console));
        }
        return v;
    };
    const std::vector<int64_t> before = snapshot();
    // The set-up is no step.
    EXPECT_FALSE(console.History().CanUndo());
    c.gesture(console);
    const std::vector<int64_t> after = snapshot();
    ASSERT_NE(before, after) << "the gesture changed nothing";
    QWidget* focused = console.MasterSection()->faders[0];
    for (int step = 0; step < c.steps; ++step) {
        EXPECT_NE(snapshot(), before) << "undo " << step;
        QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(snapshot(), before) << "undo";
    EXPECT_EQ(console.DisplayedBus(), c.displayedBus);
    EXPECT_FALSE(console.History().CanUndo());
    const Qt::KeyboardModifiers redo =
        c.redoKey == Qt::Key_Z ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    for (int step = 0; step < c.steps; ++step) QTest::keyClick(focused, Qt::Key(c.redoKey), redo);
    EXPECT_EQ(snapshot(), after) << "redo";
    EXPECT_EQ(console.DisplayedBus(), c.displayedBus);
}

INSTANTIATE_TEST_SUITE_P(Gestures, DeskUndoTest, testing::ValuesIn(kDeskCases),
                         [](const testing::TestParamInfo<DeskCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// Z and Y alone, and the undo keys with nothing to undo, change nothing.
TEST_F(ConsoleTest, UndoKeysWithoutCtrlOrWithoutStepsChangeNothing) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    DragDown(*console.InputStrip(0).fader, 10);
    const std::string state = sim->Sim().StateJson();
    QWidget* focused = console.InputStrip(0).fader;
    for (int key : {Qt::Key_Z, Qt::Key_Y}) QTest::keyClick(focused, Qt::Key(key));
    EXPECT_EQ(sim->Sim().StateJson(), state);
    EXPECT_TRUE(console.History().CanUndo());
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    const std::string undone = sim->Sim().StateJson();
    EXPECT_NE(undone, state);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sim->Sim().StateJson(), undone);
}

// A change from elsewhere read back by the refresh is no step: undo goes
// back over the desk's own change only.
TEST_F(ConsoleTest, AChangeFromElsewhereIsNotUndone) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    const int64_t unity = State(*sim, "inputs.0.monitor.0.gain");
    DragDown(*console.InputStrip(0).fader, 10);
    ASSERT_TRUE(sim->Device()->SetMonitorPan(1, 0, 40));  // as from another client
    for (int tick = 0; tick < 2 * TConsoleForm::kRefreshTicks; ++tick) console.MeterPing();
    ASSERT_EQ(console.InputStrip(1).panKnob->Value(), 40);
    QTest::keyClick(&console, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(*sim, "inputs.0.monitor.0.gain"), unity);
    EXPECT_EQ(State(*sim, "inputs.1.monitor.0.pan"), 40);
    EXPECT_FALSE(console.History().CanUndo());
}

// Wheel ticks less than 500 ms apart are one gesture; a pause of 500 ms
// or more, or another press, starts the next. The changes stand for what a
// control does on each tick.
TEST_F(ConsoleTest, WheelTicksCloseTogetherAreOneStep) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    int64_t now = 1000;
    console.SetGestureClock([&] { return now; });
    const mixer::Cell cell{mixer::Param::BusGain, 0, 0};
    const int64_t unity = State(*sim, "busses.0.gain");
    auto tick = [&](int64_t at, int32_t gain) {
        now = at;
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(console.MasterSection()->faders[0], &wheel);
        console.Mixer().Write(cell, gain);
    };
    struct Step {
        int64_t at;
        int32_t gain;
    };
    // Ticks 300 and 499 ms apart, then 501 ms later two ticks 499 ms apart,
    // then a press on the desk and a tick right after it: three steps.
    for (const Step& s : {Step{1000, 100}, {1300, 200}, {1799, 300}, {2300, 400}, {2799, 500}})
        tick(s.at, s.gain);
    QTest::mouseClick(&console, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    tick(2800, 600);
    for (int64_t expected : {int64_t(500), int64_t(300), unity}) {
        QTest::keyClick(&console, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(State(*sim, "busses.0.gain"), expected);
    }
    EXPECT_FALSE(console.History().CanUndo());
}

// A load is one step: one undo puts back every value it changed, in the
// interface and on the desk, names included, and one redo loads it again.
TEST_F(ConsoleTest, ASessionLoadIsOneStep) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    const QString file =
        QString::fromStdString((home.Path() / "mix.CB8session").string());
    ASSERT_TRUE(console.SessionFiles()->SaveSessionFile(file));
    session::Record record = console.SessionRecord();
    record.PutWord(session::MonitorCell(0, 0) + session::cell::kGain, 5000);
    record.PutByte(session::MonitorCell(4, 0) + session::cell::kMute, 1);
    record.PutWord(session::BusEntry(9) + session::bus::kGain, 7000);  // a pair not shown
    record.PutByte(session::BusEntry(1) + session::bus::kNominal, 0xFE);
    record.PutName(session::InputEntry(2) + session::input::kName, "Kick");
    session::Seal(record);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(record.data()), qint64(session::kRecordBytes));
    }
    struct Value {
        const char* path;
        int64_t loaded;
    };
    const Value values[] = {{"inputs.0.monitor.0.gain", 5000},
                            {"inputs.4.monitor.0.mute", 1},
                            {"busses.9.gain", 7000},
                            {"busses.1.nominal", -2}};
    std::vector<int64_t> before;
    for (const Value& v : values) before.push_back(State(*sim, v.path));
    const std::string name = console.Mixer().Name(mixer::NameKind::Input, 2);

    platform::ScopedFileDialogAnswer dialogs{
        [&](const platform::FileDialogRequest&) { return std::optional<QString>(file); }};
    console.LoadButtonClick();
    for (const Value& v : values) ASSERT_EQ(State(*sim, v.path), v.loaded) << v.path;
    ASSERT_EQ(console.Mixer().Name(mixer::NameKind::Input, 2), "Kick");
    EXPECT_EQ(console.InputStrip(0).fader->GainLinear(), 5000);
    EXPECT_EQ(console.History().UndoCount(), 1u);

    QTest::keyClick(&console, Qt::Key_Z, Qt::ControlModifier);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(State(*sim, values[i].path), before[i]) << values[i].path;
    EXPECT_EQ(console.Mixer().Name(mixer::NameKind::Input, 2), name);
    EXPECT_EQ(console.InputStrip(0).fader->GainLinear(), before[0]);
    EXPECT_FALSE(console.InputStrip(4).mute->Down());

    QTest::keyClick(&console, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    for (const Value& v : values) EXPECT_EQ(State(*sim, v.path), v.loaded) << v.path;
    EXPECT_EQ(console.Mixer().Name(mixer::NameKind::Input, 2), "Kick");
    EXPECT_EQ(console.InputStrip(0).fader->GainLinear(), 5000);
    EXPECT_TRUE(console.InputStrip(4).mute->Down());
}

}  // namespace
