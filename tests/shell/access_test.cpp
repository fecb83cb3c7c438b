// The desk as assistive technology and the keyboard reach it: the
// accessible tree read in-process through Qt's accessibility API, the
// events a change raises, values set from outside, and the focus order.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QTest>
#include <functional>
#include <set>

#include "console/controls/accessible.h"
#include "console/controls/aliasreadout.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/captionlabel.h"
#include "console/units/gainunits.h"
#include "console/controls/gang.h"
#include "console/controls/panelbuttons.h"
#include "console/controls/tinymeter.h"
#include "console/strips/bindings.h"
#include "tests/shell/console_fixture.h"
#include "tests/tools/json_lite.h"

// Lets gtest print a QString in a failed expectation as its quoted text, so a wrong accessible
// name or value reads plainly in the output.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using coralsim::Model;
using shelltest::ConsoleTest;

// Every accessibility event the desk raises while it lives, raised as if
// an assistive technology listened.
class EventLog {
public:
    // One record per raised event; `object` is only compared by identity with the controls a test
    // holds, never dereferenced.
    struct Event {
        QObject* object;
        QAccessible::Event type;
        QVariant value;  // value changes only
    };
    // The callback captures `this`, so the watcher has to be cleared again in the destructor
    // before the log goes away.
    EventLog() {
        a11y::WatchEvents([this](QAccessibleEvent& e) {
            QVariant value;
            // Only value-change events carry a value, and the downcast is valid only for that
            // event type; every other record keeps an invalid QVariant.
            if (e.type() == QAccessible::ValueChanged)
                value = static_cast<QAccessibleValueChangeEvent&>(e).value();
            events.push_back({e.object(), e.type(), value});
        });
    }
    // Passing an empty function stops the watching, so no event raised after the log is gone
    // reaches a dangling `this`.
    ~EventLog() { a11y::WatchEvents({}); }
    // Kept in the order raised; tests that look for one change's events clear it just before
    // acting.
    std::vector<Event> events;

    // The last event of `type` about `object`, or null.
    const Event* Last(QObject* object, QAccessible::Event type) const {
        // Walks from the back so the most recent match wins; the returned pointer is into `events`
        // and must not be kept across a later push_back.
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->object == object && e->type == type) return &*e;
        return nullptr;
    }
};

// Members of a derived class are destroyed before its base's, so the event log stops watching
// before the fixture's window and interface are torn down.
class AccessTest : public ConsoleTest {
protected:
    // A fresh interface of `model` with IN 1's send to bus 0 at -15 dB
    // before the desk opens.
    TConsoleForm& OpenAt(Model model) {
        // Each call replaces the simulated interface, and Reopen drops the old window before
        // building a new one on it, so each call starts from the same state.
        sim = std::make_unique<testsupport::SimInterface>(model);
        // Set before the desk opens, so the window reads it during setup: the tree and slider
        // tests then expect IN A1's fader to read -15 dB.
        sim->Device()->SetMonitorGain(0, 0, gain::DbToLinear(-15));
        TConsoleForm& console = Reopen();
        // Activation gives the window keyboard focus, which the key clicks and the tab walk depend
        // on.
        console.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&console));
        return console;
    }
    // Reads one integer cell of the simulator's state by dotted path, such as
    // "inputs.1.monitor.0.gain"; a wrong path throws, which gtest reports as a failure, instead of
    // yielding a value that could pass.
    int64_t State(const std::string& path) const {
        const std::optional<int64_t> value = testjson::IntAt(sim->Sim().StateJson(), path);
        if (!value) throw std::runtime_error("no " + path + " in the interface's state");
        return *value;
    }
    // The interface's mixer (sends, pipes, busses) as JSON text.
    std::string MixerState() const {
        // Keeps the text from the "inputs" key up to, not including, the "faults" key, so two
        // snapshots compare only the mixer and not whatever follows it; this relies on "inputs"
        // coming before "faults".
        const std::string all = sim->Sim().StateJson();
        const size_t from = all.find("\"inputs\"");
        const size_t to = all.find("\"faults\"");
        if (from == std::string::npos || to == std::string::npos) throw std::runtime_error("no mixer");
        return all.substr(from, to - from);
    }
    EventLog events;
};

// Passes null through, so a missing control yields a null node that the tests' ASSERT_NE catches.
QAccessibleInterface* Iface(QWidget* w) {
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// ---- the tree: role, name, value text and checked state of a sample of
// every kind of control on both desks

enum class Checked { NotCheckable, Off, On };

// One expected reading of one control on one model.
struct TreeRow {
    Model model;
    const char* what;
    // Called only after the desk is open and the meters have been polled.
    std::function<QAccessibleInterface*(TConsoleForm&)> node;
    QAccessible::Role role;
    QString name;
    QString value;  // the value text; empty: none
    // NotCheckable rows are checked for the absence of the checkable state; the others are also
    // checked for on or off.
    Checked checked;
};

// Shown by gtest for a failing row, such as "CB12 tiny meter", instead of the row's raw bytes.
void PrintTo(const TreeRow& row, std::ostream* os) {
    *os << (row.model == Model::CB8 ? "CB8 " : "CB12 ") << row.what;
}

// The window's child of type T (the controls have no meta-object of their
// own, so findChild<T> would take any widget).
template <class T>
T* Child(TConsoleForm& c) {
    // Tries every descendant and returns the first of type T, or null if there is none.
    for (QWidget* w : c.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// Tabs are children of the tab bar's accessible node by index: on CB8 tab 4 is "Digital Out 1-2",
// on CB12 tab 5 is "Analog Out 11-12".
QAccessibleInterface* Tab(TConsoleForm& c, int tab) { return Iface(c.TabBar())->child(tab); }

// Only IN A1's send was set by OpenAt; an untouched send, such as IN A12's on CB12, reads "-128
// dB". Gang buttons sit on the first strip of each pair, such as strip 8 for IN D1 and IN D2.
const TreeRow kTreeRows[] = {
    {Model::CB8, "input fader", [](TConsoleForm& c) { return Iface(c.InputStrip(0).fader); },
     QAccessible::Slider, "IN A1 to Analog Out 1-2, gain", "-15 dB", Checked::NotCheckable},
    {Model::CB8, "pan knob left", [](TConsoleForm& c) { return Iface(c.InputStrip(0).panKnob); },
     QAccessible::Slider, "IN A1 pan", "L 31", Checked::NotCheckable},
    {Model::CB8, "pan knob right", [](TConsoleForm& c) { return Iface(c.InputStrip(9).panKnob); },
     QAccessible::Slider, "IN D2 pan", "R 31", Checked::NotCheckable},
    {Model::CB8, "input mute", [](TConsoleForm& c) { return Iface(c.InputStrip(2).mute); },
     QAccessible::CheckBox, "IN A3 to Analog Out 1-2, mute", "off", Checked::Off},
    {Model::CB8, "input solo", [](TConsoleForm& c) { return Iface(c.InputStrip(5).solo); },
     QAccessible::CheckBox, "IN A6 to Analog Out 1-2, solo", "off", Checked::Off},
    {Model::CB8, "input gang", [](TConsoleForm& c) { return Iface(c.InputStrip(8).gangButton); },
     QAccessible::CheckBox, "IN D1 and IN D2 gang", "on", Checked::On},
    {Model::CB8, "input meter", [](TConsoleForm& c) { return Iface(c.InputStrip(1).meter.get()); },
     QAccessible::ProgressBar, "IN A2 level", "no signal", Checked::NotCheckable},
    {Model::CB8, "input label", [](TConsoleForm& c) { return Iface(c.InputStrip(3).label); },
     QAccessible::StaticText, "IN A4", "", Checked::NotCheckable},
    {Model::CB8, "playback fader", [](TConsoleForm& c) { return Iface(c.PlaybackStrip(1).fader); },
     QAccessible::Slider, "PLAY A2 gain", "0 dB", Checked::NotCheckable},
    {Model::CB8, "playback gang", [](TConsoleForm& c) { return Iface(c.PlaybackStrip(0).gangButton); },
     QAccessible::CheckBox, "PLAY A1 and PLAY A2 gang", "on", Checked::On},
    {Model::CB8, "master fader", [](TConsoleForm& c) { return Iface(c.MasterSection()->faders[1]); },
     QAccessible::Slider, "OUT A2 gain", "0 dB", Checked::NotCheckable},
    {Model::CB8, "master mute", [](TConsoleForm& c) { return Iface(c.MasterSection()->mutes[0]); },
     QAccessible::CheckBox, "OUT A1 mute", "off", Checked::Off},
    {Model::CB8, "master caption", [](TConsoleForm& c) { return Iface(c.MasterSection()->busLabel); },
     QAccessible::StaticText, "Analog Out 1-2", "", Checked::NotCheckable},
    {Model::CB8, "settings", [](TConsoleForm& c) { return Iface(Child<TSettingsButton>(c)); },
     QAccessible::Button, "Settings", "", Checked::NotCheckable},
    {Model::CB8, "save", [](TConsoleForm& c) { return Iface(Child<TSave>(c)); },
     QAccessible::Button, "Save session", "", Checked::NotCheckable},
    {Model::CB8, "tab bar", [](TConsoleForm& c) { return Iface(c.TabBar()); },
     QAccessible::PageTabList, "Bus pairs", "", Checked::NotCheckable},
    {Model::CB8, "digital tab", [](TConsoleForm& c) { return Tab(c, 4); },
     QAccessible::PageTab, "Digital Out 1-2", "", Checked::NotCheckable},
    {Model::CB8, "tiny meter", [](TConsoleForm& c) { return Iface(c.TinyMeter(1)); },
     QAccessible::ProgressBar, "Analog Out 3-4 level", "left -120 dB, right -120 dB",
     Checked::NotCheckable},
    {Model::CB8, "solo lamp", [](TConsoleForm& c) { return Iface(c.findChild<QWidget*>("lamp0")); },
     QAccessible::CheckBox, "Solo", "dark", Checked::Off},
    {Model::CB8, "MIDI out lamp", [](TConsoleForm& c) { return Iface(c.findChild<QWidget*>("lamp2")); },
     QAccessible::CheckBox, "MIDI out", "dark", Checked::Off},
    {Model::CB12, "input fader", [](TConsoleForm& c) { return Iface(c.InputStrip(11).fader); },
     QAccessible::Slider, "IN A12 to Analog Out 1-2, gain", "-128 dB", Checked::NotCheckable},
    {Model::CB12, "pan knob", [](TConsoleForm& c) { return Iface(c.InputStrip(0).panKnob); },
     QAccessible::Slider, "IN A1 pan", "L 31", Checked::NotCheckable},
    {Model::CB12, "input mute", [](TConsoleForm& c) { return Iface(c.InputStrip(10).mute); },
     QAccessible::CheckBox, "IN A11 to Analog Out 1-2, mute", "off", Checked::Off},
    {Model::CB12, "master fader", [](TConsoleForm& c) { return Iface(c.MasterSection()->faders[0]); },
     QAccessible::Slider, "OUT A1 gain", "0 dB", Checked::NotCheckable},
    {Model::CB12, "load", [](TConsoleForm& c) { return Iface(Child<TLoad>(c)); },
     QAccessible::Button, "Load session", "", Checked::NotCheckable},
    {Model::CB12, "sixth tab", [](TConsoleForm& c) { return Tab(c, 5); },
     QAccessible::PageTab, "Analog Out 11-12", "", Checked::NotCheckable},
    {Model::CB12, "tiny meter", [](TConsoleForm& c) { return Iface(c.TinyMeter(5)); },
     QAccessible::ProgressBar, "Analog Out 11-12 level", "left -120 dB, right -120 dB",
     Checked::NotCheckable},
};

// One instance of the test per row of kTreeRows.
class TreeTest : public AccessTest, public testing::WithParamInterface<TreeRow> {};

TEST_P(TreeTest, EachKindOfControlHasItsRoleNameAndValue) {
    const TreeRow& row = GetParam();
    // Opens the model the row names.
    TConsoleForm& console = OpenAt(row.model);
    // Whether a meter poll came while the window was being activated or not,
    // the meters then read a polled silence.
    for (int channel = 0; channel < 16; ++channel) {
        // Every input and pipe is set to the same low level on the simulator, so the one forced
        // poll below decides what the meters read.
        sim->Sim().SetInputSignal(channel, -200);
        sim->Sim().SetPipeSignal(channel, -200);
    }
    // Forces a poll so the meters hold a polled silence, whatever polls came before; this is what
    // gives "no signal" and "left -120 dB, right -120 dB".
    console.MeterPing();
    // Resolved after the poll, so the node reads the polled level.
    QAccessibleInterface* node = row.node(console);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isValid());
    EXPECT_EQ(node->role(), row.role);
    EXPECT_EQ(node->text(QAccessible::Name), row.name);
    EXPECT_EQ(node->text(QAccessible::Value), row.value);
    const QAccessible::State state = node->state();
    // A mismatch here catches both a toggle that is not exposed as checkable and a plain control
    // that claims to be checkable.
    EXPECT_EQ(bool(state.checkable), row.checked != Checked::NotCheckable);
    if (row.checked != Checked::NotCheckable) {
        EXPECT_EQ(bool(state.checked), row.checked == Checked::On);
    }
    // A node is where its control is drawn, in the window's tree.
    EXPECT_TRUE(console.frameGeometry().contains(node->rect().center()));
    // Pointer comparison works because Qt keeps one accessible interface per object, so walking up
    // the parents meets the same pointer.
    QAccessibleInterface* window = Iface(&console);
    // Reaching the window passes; running off the top of the tree falls through to the failure
    // below.
    for (QAccessibleInterface* up = node->parent(); up; up = up->parent()) {
        if (up == window) return;
    }
    ADD_FAILURE() << "not in the window's tree";
}

// One test per row; rows name their model, so both desks are covered.
INSTANTIATE_TEST_SUITE_P(Desk, TreeTest, testing::ValuesIn(kTreeRows));

// Sliders carry their number too: dB for a fader, 0..255 for the knob.
TEST_F(AccessTest, SlidersCarryTheirNumbers) {
    // The fader's value interface carries decibels as integers over -66..0, and IN A1 reads -15
    // from OpenAt.
    TConsoleForm& console = OpenAt(Model::CB8);
    QAccessibleValueInterface* fader = Iface(console.InputStrip(0).fader)->valueInterface();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->currentValue().toInt(), -15);
    EXPECT_EQ(fader->maximumValue().toInt(), 0);
    EXPECT_EQ(fader->minimumValue().toInt(), -66);
    // Strip 1's knob starts at the top of its 0..255 range.
    QAccessibleValueInterface* knob = Iface(console.InputStrip(1).panKnob)->valueInterface();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->currentValue().toInt(), 255);
    EXPECT_EQ(knob->minimumValue().toInt(), 0);
    EXPECT_EQ(knob->maximumValue().toInt(), 255);
}

// The names follow the displayed pair and the channel names.
TEST_F(AccessTest, NamesFollowTheBusPairAndTheChannelName) {
    TConsoleForm& console = OpenAt(Model::CB8);
    QAccessibleInterface* fader = Iface(console.InputStrip(0).fader);
    // Shows bus 8, whose pair is named "Digital Out 1-2"; the bus is twice the tab's index, as tab
    // 3 gives bus 6 in ATabsPressShowsItsPair.
    console.SelectBus(8);
    EXPECT_EQ(fader->text(QAccessible::Name), "IN A1 to Digital Out 1-2, gain");
    // The rename must also be announced, so a screen reader rereads the control.
    EXPECT_NE(events.Last(console.InputStrip(0).fader, QAccessible::NameChanged), nullptr);
    // Renaming input 0 changes every name built from it; the gang name keeps the partner's own
    // name, "IN A2".
    console.Mixer().SetName(mixer::NameKind::Input, 0, "Kick");
    EXPECT_EQ(fader->text(QAccessible::Name), "Kick to Digital Out 1-2, gain");
    EXPECT_EQ(Iface(console.InputStrip(0).panKnob)->text(QAccessible::Name), "Kick pan");
    EXPECT_EQ(Iface(console.InputStrip(0).gangButton)->text(QAccessible::Name), "Kick and IN A2 gang");
}

// ---- events: every way a value changes tells assistive technology

struct EventRow {
    const char* what;
    // Performs the change on the open desk.
    std::function<void(TConsoleForm&)> act;
    // The control whose event is expected; it need not be the one acted on, as with a gang
    // partner.
    std::function<QWidget*(TConsoleForm&)> control;
    QAccessible::Event type;
    QVariant value;  // for value changes: the value the event carries
};

// Shown by gtest for a failing row.
void PrintTo(const EventRow& row, std::ostream* os) { *os << row.what; }

// Rows with a number in `value` expect it exactly, as Down from -15 dB giving -16; rows with an
// empty QVariant only require the event to match the control's new reading.
const EventRow kEventRows[] = {
    {"fader key", [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(0).fader, Qt::Key_Down); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(0).fader; }, QAccessible::ValueChanged, -16},
    {"fader drag",
     [](TConsoleForm& c) {
         // Grabs 2 pixels inside the handle, whose position the fader reports, so the press lands
         // on it.
         CBmpFader* f = c.InputStrip(2).fader;
         const QPoint grab(5, f->Position() + 2);
         QTest::mousePress(f, Qt::LeftButton, {}, grab);
         // Built by hand because the move must carry the held left button in its buttons state,
         // which a drag needs.
         QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(0, 40)),
                          f->mapToGlobal(QPointF(grab + QPoint(0, 40))), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(f, &move);
         // Released where the move ended, 40 pixels below the grab.
         QTest::mouseRelease(f, Qt::LeftButton, {}, grab + QPoint(0, 40));
     },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(2).fader; }, QAccessible::ValueChanged, {}},
    {"gang partner follows",
     [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(0).fader, Qt::Key_PageDown); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(1).fader; }, QAccessible::ValueChanged, {}},
    {"knob key", [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(0).panKnob, Qt::Key_Right); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(0).panKnob; }, QAccessible::ValueChanged, {}},
    {"change from elsewhere",
     [](TConsoleForm& c) { c.Mixer().Write({mixer::Param::BusGain, 1, 0}, gain::DbToLinear(-9)); },
     [](TConsoleForm& c) -> QWidget* { return c.MasterSection()->faders[1]; }, QAccessible::ValueChanged, -9},
    {"bus switch", [](TConsoleForm& c) { c.SelectBus(2); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(0).fader; }, QAccessible::ValueChanged, -128},
    {"mute click", [](TConsoleForm& c) { QTest::mouseClick(c.InputStrip(4).mute, Qt::LeftButton); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(4).mute; }, QAccessible::StateChanged, {}},
    {"ganged mute follows", [](TConsoleForm& c) { QTest::mouseClick(c.InputStrip(4).mute, Qt::LeftButton); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(5).mute; }, QAccessible::StateChanged, {}},
    {"solo from elsewhere",
     [](TConsoleForm& c) { c.Mixer().Write({mixer::Param::MonitorSolo, 6, 0}, 1); },
     [](TConsoleForm& c) -> QWidget* { return c.InputStrip(6).solo; }, QAccessible::StateChanged, {}},
    {"tab click", [](TConsoleForm& c) { QTest::mouseClick(c.TabBar(), Qt::LeftButton, {}, QPoint(300, 10)); },
     [](TConsoleForm& c) -> QWidget* { return c.TabBar(); }, QAccessible::Selection, {}},
    {"solo lamp lights", [](TConsoleForm& c) {
         // Solos input 1 through the mixer, not the desk.
         c.Mixer().Write({mixer::Param::MonitorSolo, 1, 0}, 1);
         // The lamp is updated from polls, so several polls are run before looking for its event.
         for (int tick = 0; tick < 6; ++tick) c.MeterPing();
     },
     [](TConsoleForm& c) { return c.findChild<QWidget*>("lamp0"); }, QAccessible::StateChanged, {}},
};

// One instance of the test per row of kEventRows, all on CB8.
class EventTest : public AccessTest, public testing::WithParamInterface<EventRow> {};

TEST_P(EventTest, AChangeRaisesItsEvent) {
    const EventRow& row = GetParam();
    TConsoleForm& console = OpenAt(Model::CB8);
    // Resolved before acting, so the event is matched against the object that existed before the
    // change.
    QWidget* control = row.control(console);
    ASSERT_NE(control, nullptr);
    // Drops the events of opening the desk, so only events caused by `act` can match.
    events.events.clear();
    row.act(console);
    const EventLog::Event* e = events.Last(control, row.type);
    ASSERT_NE(e, nullptr) << "no event";
    // For state and selection events the presence of the event is the whole check.
    if (row.type != QAccessible::ValueChanged) return;
    // The event carries what the node now reads.
    QAccessibleValueInterface* value = Iface(control)->valueInterface();
    // The event's value must equal the control's current reading.
    EXPECT_EQ(e->value, value->currentValue());
    // Rows with no number stop at that consistency check.
    if (row.value.isValid()) {
        EXPECT_EQ(e->value.toInt(), row.value.toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(Desk, EventTest, testing::ValuesIn(kEventRows));

// ---- values set from outside take the path of the desk's own keys

struct SetRow {
    const char* what;
    // Through the accessible interface, and the same change by keys.
    std::function<void(TConsoleForm&)> outside;
    // The same change made with the desk's own keys, which must leave the mixer in the same state.
    std::function<void(TConsoleForm&)> keys;
    // A path for State, such as "inputs.4.monitor.0.mute".
    const char* state;  // a cell that must have changed
};

void PrintTo(const SetRow& row, std::ostream* os) { *os << row.what; }

// Goes through the value interface, as an assistive technology would; there are no null checks, so
// the control must offer one.
void SetValue(QWidget* w, int value) { Iface(w)->valueInterface()->setCurrentValue(value); }
// Runs a named accessible action such as toggle or press.
void Act(QWidget* w, const QString& action) { Iface(w)->actionInterface()->doAction(action); }

// Each outside change is paired with the key that must reach the same mixer state; -90 dB lies
// below the -66 minimum the value interface reports, so it must land where End does.
const SetRow kSetRows[] = {
    // The gang is engaged: the partner moves by the same fader travel.
    {"input fader", [](TConsoleForm& c) { SetValue(c.InputStrip(1).fader, -6); },
     [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(1).fader, Qt::Key_PageDown); },
     "inputs.1.monitor.0.gain"},
    {"fader below the keys' range", [](TConsoleForm& c) { SetValue(c.MasterSection()->faders[0], -90); },
     [](TConsoleForm& c) { QTest::keyClick(c.MasterSection()->faders[0], Qt::Key_End); },
     "busses.0.gain"},
    {"fader decrease action",
     [](TConsoleForm& c) { Act(c.PlaybackStrip(1).fader, QAccessibleActionInterface::decreaseAction()); },
     [](TConsoleForm& c) { QTest::keyClick(c.PlaybackStrip(1).fader, Qt::Key_Down); },
     "pipes.1.gain"},
    {"pan knob", [](TConsoleForm& c) { SetValue(c.InputStrip(0).panKnob, 4); },
     [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(0).panKnob, Qt::Key_Right); },
     "inputs.0.monitor.0.pan"},
    {"mute toggle",
     [](TConsoleForm& c) { Act(c.InputStrip(4).mute, QAccessibleActionInterface::toggleAction()); },
     [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(4).mute, Qt::Key_Space); },
     "inputs.4.monitor.0.mute"},
    {"solo press",
     [](TConsoleForm& c) { Act(c.InputStrip(7).solo, QAccessibleActionInterface::pressAction()); },
     [](TConsoleForm& c) { QTest::keyClick(c.InputStrip(7).solo, Qt::Key_Space); },
     "inputs.7.monitor.0.solo"},
};

class SetTest : public AccessTest, public testing::WithParamInterface<SetRow> {};

// Runs the outside change on one fresh interface and the keys on another, then compares the mixer
// sections of both.
TEST_P(SetTest, ReachesTheInterfaceAsTheKeysDo) {
    const SetRow& row = GetParam();
    OpenAt(Model::CB8);
    // Read before the change, so the change can be shown to have reached the interface.
    const int64_t before = State(row.state);
    row.outside(*form);
    // Snapshot of the mixer after the outside change, for the comparison with the key run.
    const std::string byOutside = MixerState();
    EXPECT_NE(State(row.state), before) << "the interface did not change";

    // A fresh interface and window, so the key run starts from the same state as the outside run.
    OpenAt(Model::CB8);
    row.keys(*form);
    // Equal mixer text means the outside path wrote the same sends, pipes and busses as the keys.
    EXPECT_EQ(MixerState(), byOutside);
}

INSTANTIATE_TEST_SUITE_P(Desk, SetTest, testing::ValuesIn(kSetRows));

// A press action on a tab must switch the displayed pair as a click does.
TEST_F(AccessTest, ATabsPressShowsItsPair) {
    TConsoleForm& console = OpenAt(Model::CB12);
    QAccessibleInterface* tab = Tab(console, 3);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Tab 3 on CB12 shows bus 6.
    EXPECT_EQ(console.DisplayedBus(), 6);
    // The pressed tab becomes the selected one, and tab 0 is no longer selected.
    EXPECT_TRUE(tab->state().selected);
    EXPECT_FALSE(Tab(console, 0)->state().selected);
}

// ---- the keyboard

// Tab from the tab bar visits every control that takes the focus once:
// the strips left to right, top to bottom in each, then the master section
// and the command column; Shift+Tab walks back the same way.
class TabOrderTest : public AccessTest, public testing::WithParamInterface<Model> {};

// Builds the expected walk, then checks that it covers every focusable control, then walks it both
// ways.
TEST_P(TabOrderTest, WalksTheWholeDeskInOrder) {
    TConsoleForm& console = OpenAt(GetParam());
    // The tab bar starts the walk and is where it wraps round.
    std::vector<QWidget*> expected = {console.TabBar()};
    const int inputs = console.Model().inputStripCount;
    for (int i = 0; i < inputs; ++i) {
        CBusInStrip& s = console.InputStrip(i);
        for (QWidget* w : {static_cast<QWidget*>(s.panKnob), static_cast<QWidget*>(s.solo),
                           static_cast<QWidget*>(s.mute), static_cast<QWidget*>(s.fader)})
            expected.push_back(w);
        // Only even strips carry a gang button, one for each pair.
        if (i % 2 == 0) expected.push_back(s.gangButton);
    }
    for (int side = 0; side < 2; ++side) {
        expected.push_back(console.PlaybackStrip(side).mute);
        expected.push_back(console.PlaybackStrip(side).fader);
        // The playback gang button follows the first playback strip's controls.
        if (side == 0) expected.push_back(console.PlaybackStrip(0).gangButton);
    }
    CMasterPanel* master = console.MasterSection();
    for (int side = 0; side < 2; ++side) {
        expected.push_back(master->mutes[side]);
        expected.push_back(master->faders[side]);
    }
    expected.push_back(master->gangButton);
    expected.push_back(Child<TSettingsButton>(console));
    expected.push_back(Child<TLoad>(console));
    expected.push_back(Child<TSave>(console));

    // Every control the keyboard can reach is in the walk.
    std::set<QWidget*> reachable;
    // Any visible control that takes Tab focus but is missing from the walk, or a listed control
    // that does not, makes the sets differ.
    for (QWidget* w : console.findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) reachable.insert(w);
    EXPECT_EQ(reachable, std::set<QWidget*>(expected.begin(), expected.end()));

    // Snapshot for the check that the walk itself sends nothing.
    const std::string before = sim->Sim().StateJson();
    console.TabBar()->setFocus();
    // Step i expects expected[i % N]: after N presses the focus has come back to the tab bar at
    // index 0.
    for (size_t i = 1; i <= expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected[i % expected.size()]) << "step " << i;
    }
    // Starting from the tab bar, the first Backtab reaches expected[N-1] and the last returns to
    // expected[0].
    for (size_t i = expected.size(); i-- > 0;) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), expected[i]) << "back to " << i;
    }
    // Passing through the knobs sent no pan.
    EXPECT_EQ(sim->Sim().StateJson(), before);
}

INSTANTIATE_TEST_SUITE_P(Desk, TabOrderTest, testing::Values(Model::CB8, Model::CB12));

// The focused control is marked: its picture changes at its edges only.
TEST_F(AccessTest, TheFocusedControlIsMarkedAtItsEdges) {
    // Each control is grabbed without focus and again with it, and the two pictures are compared
    // pixel by pixel.
    TConsoleForm& console = OpenAt(Model::CB8);
    for (QWidget* w : std::initializer_list<QWidget*>{console.InputStrip(0).fader, console.InputStrip(0).panKnob,
                                                      console.InputStrip(0).mute, console.TabBar()}) {
        // Moving the focus to the window takes it off the control before the plain picture is
        // taken.
        console.setFocus();
        const QImage plain = w->grab().toImage();
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        const QImage marked = w->grab().toImage();
        ASSERT_EQ(plain.size(), marked.size());
        // Counts changed pixels, each of which must lie on the one-pixel border.
        int edgeChanges = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixel(x, y) == marked.pixel(x, y)) continue;
                const bool edge = x == 0 || y == 0 || x == plain.width() - 1 || y == plain.height() - 1;
                ASSERT_TRUE(edge) << "changed inside at " << x << "," << y;
                ++edgeChanges;
            }
        // More changed pixels than one row's width, so the mark is more than a few stray pixels.
        EXPECT_GT(edgeChanges, plain.width()) << "no visible mark";
    }
}

}  // namespace
