// The matrix window on simulated CB8 and CB12 interfaces in this process:
// over an engine with no desk (real presses, drags, wheel turns, typed
// values and keys on the grid; what reached the interface, what the model
// and the history kept, and which pixels were painted again), and opened
// from the desk (Ctrl+M, the settings dialog, the pair a header switches).
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "console/controls/bmptabbar.h"
#include "console/matrix/matrixaccess.h"
#include "console/matrix/matrixview.h"
#include "console/matrix/matrixwindow.h"
#include "console/mixer/gangrule.h"
#include "console/strips/bindings.h"
#include "console/units/gainunits.h"
#include "platform/dialogs.h"
#include "tests/shell/console_fixture.h"
#include "tests/support/sim_interface.h"
#include "tests/tools/json_lite.h"

// Lets gtest show a QString in a failure message as its quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace matrix {
// Declared in the matrix namespace, next to Spot, so gtest finds it through argument-dependent
// lookup and prints a spot as "(row, column)".
inline void PrintTo(const Spot& s, std::ostream* os) { *os << "(" << s.row << ", " << s.column << ")"; }
}  // namespace matrix

namespace {

using coralsim::Model;
using matrix::MatrixView;
using matrix::MatrixWindow;
using matrix::Spot;
using mixer::Param;

// Input 3 (index 2) to bus 5 (index 4): a send that is off at power-on,
// its input ganged with input 4 on that pair.
constexpr Spot kIn3Out5{2, 4};

// Builds a dotted path into the simulator's state JSON from zero-based indices. For example,
// MonitorPath(2, 4, "gain") gives "inputs.2.monitor.4.gain", which is input 3's send to bus 5.
std::string MonitorPath(int input, int bus, const char* what) {
    return "inputs." + std::to_string(input) + ".monitor." + std::to_string(bus) + "." + what;
}

// Each test runs once per simulated model. SetUp gives every test a fresh interface, an engine
// with an open session, and a shown, active matrix window whose view has the focus.
class MatrixTest : public testing::TestWithParam<Model> {
protected:
    // The order matters. The engine opens the simulated device before the window is built over it.
    // The window has to be exposed and active, and the view focused, before key clicks and the
    // accessible focus reach the view.
    void SetUp() override {
        sim = std::make_unique<testsupport::SimInterface>(GetParam());
        engine = std::make_unique<engine::Engine>();
        // An ASSERT failure returns from SetUp, and gtest then skips the test body.
        ASSERT_TRUE(engine->Open(sim->Device()));
        engine->StartSession();
        window = std::make_unique<MatrixWindow>(*engine);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        view = &window->View();
        view->setFocus();
        // Lets the pending show, activation and focus events settle before the test body starts.
        QApplication::processEvents();
    }
    // The window goes first because it was built over the engine. The simulated interface is
    // destroyed last, with the fixture's remaining members, so it outlives both.
    void TearDown() override {
        window.reset();
        engine.reset();
    }

    // Reads one integer from the interface's current state JSON. It gives -1 when IntAt finds
    // nothing at the path, so a wrong path fails the comparison instead of reading as a value.
    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim->Sim().StateJson(), path).value_or(-1);
    }
    mixer::MixerModel& Mixer() const { return engine->Mixer(); }
    mixer::History& History() const { return engine->History(); }
    QWidget* Port() const { return view->viewport(); }
    // Dereferences the optional cell, so this is only for spots that have a gain cell.
    int32_t GainAt(Spot spot) const { return Mixer().Value(*view->Cells().Gain(spot)); }
    // input & ~1 is the first input of the pair, and bus / 2 is the bus pair. Ungang(2, 4) and
    // Ungang(3, 4) both release inputs 3-4 on pair 2, so a change to one input no longer moves its
    // partner.
    void Ungang(int input, int bus) {
        Mixer().SetGangEngaged(mixer::GangOwner::Input, input & ~1, bus / 2, false);
    }
    // Presses the cell's centre, moves up `pixels` (down when negative) one
    // pixel at a time, lets go.
    void DragUp(Spot spot, int pixels) {
        // The press lands at the centre of the cell in viewport coordinates, so the same point
        // works after the grid has scrolled.
        const QPoint from = view->CellRect(spot).center();
        QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, from);
        // Moves one pixel at a time, with y running from step up to pixels inclusive. For pixels =
        // -3 the pointer goes to from + (0,1), (0,2), (0,3), which is down because screen y grows
        // downward. For pixels = 0 there is no move at all.
        const int step = pixels < 0 ? -1 : 1;
        for (int y = step; y != pixels + step; y += step) QTest::mouseMove(Port(), from - QPoint(0, y));
        // Releases at the final pointer position, so the release itself does not add a further
        // movement.
        QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, pixels));
    }
    // One notch is an angle delta of 120, the standard single wheel step. Negative notches turn
    // toward the user.
    void Wheel(Spot spot, int notches) {
        const QPointF at = view->CellRect(spot).center();
        // No pixel delta is given, so only the angle delta carries the turn. sendEvent delivers
        // the event synchronously, so the value is already sent when Wheel returns.
        QWheelEvent event(at, Port()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Port(), &event);
    }
    // The view as drawn now, with the paints this costs forgotten.
    QImage Drawn() const { return Port()->grab().toImage(); }

    // The simulated interface. It is declared first, so member destruction leaves it for last.
    std::unique_ptr<testsupport::SimInterface> sim;
    // Both window and engine are reset in TearDown in a fixed order rather than left to member
    // destruction.
    std::unique_ptr<engine::Engine> engine;
    // Owns the matrix window. Resetting it closes the matrix, and one test does this deliberately
    // to end the read-back.
    std::unique_ptr<MatrixWindow> window;
    // A non-owning pointer into the window. It is valid only while window is alive.
    MatrixView* view = nullptr;
};

// ---------------------------------------------------------------- the grid

TEST_P(MatrixTest, RowsAreInputsThenPipesThenTheBusRowAndColumnsTheBusses) {
    // There is one row per input strip, then one pipe row per bus, then a single bus row. That
    // gives inputStripCount + busCount + 1 rows over busCount columns.
    const ModelInfo& model = engine->Model();
    const matrix::Grid& grid = view->Cells();
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Matrix")));
    ASSERT_EQ(grid.Columns(), model.busCount);
    ASSERT_EQ(grid.Rows(), model.inputStripCount + model.busCount + 1);
    const int pipeRow = model.inputStripCount;
    const int busRow = grid.Rows() - 1;
    // An input reaches every bus; a pipe only its own; the bus row each bus.
    EXPECT_EQ(grid.Gain({0, 3}), (mixer::Cell{Param::MonitorGain, 0, 3}));
    EXPECT_EQ(grid.Solo({0, 3}), (mixer::Cell{Param::MonitorSolo, 0, 3}));
    // The pipe row for bus 3 has a gain only in column 3. Its PipeGain cell is addressed as (3, 0)
    // rather than by column.
    EXPECT_EQ(grid.Gain({pipeRow + 3, 3}), (mixer::Cell{Param::PipeGain, 3, 0}));
    EXPECT_FALSE(grid.Gain({pipeRow + 3, 2}));
    EXPECT_FALSE(grid.Solo({pipeRow + 3, 3}));
    EXPECT_EQ(grid.Mute({busRow, 5}), (mixer::Cell{Param::BusMute, 5, 0}));
    EXPECT_FALSE(grid.Pan({busRow, 5}));
    // A round trip: every cell the grid lists maps back through Where to a spot where one of the
    // four accessors returns that same cell.
    for (const mixer::Cell& cell : grid.AllCells()) {
        const auto spot = grid.Where(cell);
        ASSERT_TRUE(spot);
        EXPECT_TRUE(grid.Gain(*spot) == cell || grid.Mute(*spot) == cell || grid.Solo(*spot) == cell ||
                    grid.Pan(*spot) == cell);
    }
    // Every cell shown was read when the window opened.
    for (const mixer::Cell& cell : grid.AllCells()) EXPECT_TRUE(Mixer().Known(cell));
    // The power-on state: input 1's send to bus 1 is at unity, and input 3's send to bus 5 is off.
    EXPECT_EQ(GainAt({0, 0}), gain::kUnity);
    EXPECT_EQ(GainAt(kIn3Out5), 0);
}

TEST_P(MatrixTest, TheHeadersStayInViewWhileTheCellsScroll) {
    // A window this small cannot hold the whole grid, so moving to the last cell has to scroll.
    window->resize(360, 300);
    QApplication::processEvents();
    const QRect before = view->CellRect({0, 0});
    // Making the bottom-right cell current is expected to scroll it into view.
    view->SetCurrent({view->Cells().Rows() - 1, view->Cells().Columns() - 1});
    const QRect last = view->CellRect(view->Current());
    // The last cell was scrolled into view, under the frozen headers.
    EXPECT_TRUE(Port()->rect().contains(last)) << last.x() << "," << last.y();
    EXPECT_NE(view->CellRect({0, 0}), before);
    // Both headers keep their place at the viewport's top and left edges while the cells move
    // underneath them.
    EXPECT_EQ(view->ColumnHeaderRect(view->Current().column).top(), 0);
    EXPECT_EQ(view->RowHeaderRect(view->Current().row).left(), 0);
    EXPECT_GE(last.left(), MatrixView::kRowHeaderWidth);
    EXPECT_GE(last.top(), MatrixView::kColumnHeaderHeight);
    // What is drawn at the header's place is the header, not a cell.
    EXPECT_EQ(view->SpotAt(QPoint(10, last.center().y())), Spot{});
}

// ---------------------------------------------------------------- editing

TEST_P(MatrixTest, ADragSetsTheGainOnTheInterfaceAsOneStep) {
    // With the gang released, only the dragged cell changes, which the neighbour check below
    // relies on.
    Ungang(2, 4);
    DragUp(kIn3Out5, 100);
    const int32_t linear = GainAt(kIn3Out5);
    // 100 pixels at 3 a pixel from the faders' bottom: 400 on their scale.
    EXPECT_EQ(linear, matrix::LinearOfValue(100 + 100 * MatrixView::kValuePerPixel));
    // The interface received exactly the value the model holds.
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), linear);
    // GainText gives dB to one decimal and adds no unit.
    EXPECT_EQ(matrix::GainText(linear), QStringLiteral("-26.4"));
    // The whole drag, with its hundred moves, is recorded as a single undo step.
    EXPECT_EQ(History().UndoCount(), 1u);
    EXPECT_EQ(State(MonitorPath(3, 4, "gain")), 0) << "no gang: the neighbour stays";
    // Down past the bottom: off.
    DragUp(kIn3Out5, -200);
    // Dragging 200 pixels down from where the last drag left the cell goes past the bottom of the
    // faders' scale and sends 0, which is off.
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), 0);
    EXPECT_EQ(History().UndoCount(), 2u);
}

TEST_P(MatrixTest, ATypedValueAfterADoubleClickOrEnterIsSent) {
    Ungang(2, 4);
    // A double-click on the cell opens the line editor over it.
    QTest::mouseDClick(Port(), Qt::LeftButton, Qt::NoModifier, view->CellRect(kIn3Out5).center());
    QLineEdit* editor = view->Editor();
    ASSERT_NE(editor, nullptr);
    // A gain of 0 is offered to the user as the text "off".
    EXPECT_EQ(editor->text(), QStringLiteral("off"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-12.5 dB"));
    QTest::keyClick(editor, Qt::Key_Return);
    // An accepted Return closes the editor and sends the value.
    EXPECT_EQ(view->Editor(), nullptr);
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::LinearOfDb(-12.5));
    EXPECT_EQ(History().UndoCount(), 1u);

    // Enter on the current cell; a typo is refused with a message and loses
    // nothing: the editor stays with its text, nothing is sent.
    QTest::keyClick(view, Qt::Key_Return);
    editor = view->Editor();
    ASSERT_NE(editor, nullptr);
    // The editor offers the current gain as GainText shows it, "-12.5", without the unit that was
    // typed.
    EXPECT_EQ(editor->text(), QStringLiteral("-12.5"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("loud"));
    QTest::keyClick(editor, Qt::Key_Return);
    // A refused entry keeps the same editor object open rather than replacing it.
    ASSERT_EQ(view->Editor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("loud"));
    EXPECT_TRUE(window->MessageText().contains(QStringLiteral("\"loud\" is no gain"))) << window->MessageText().toStdString();
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::LinearOfDb(-12.5));
    // Above unity is refused too; Escape leaves it as it was.
    editor->selectAll();
    // "+3" is above unity and is refused, like the typo above.
    QTest::keyClicks(editor, QStringLiteral("+3"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::LinearOfDb(-12.5));
    // Escape closes the editor without sending anything.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(view->Editor(), nullptr);
    // Refused and cancelled edits add no undo steps, so only the first accepted value counts.
    EXPECT_EQ(History().UndoCount(), 1u);
}

TEST_P(MatrixTest, ParsesTypedGains) {
    // Covers the following cases. Surrounding spaces and a "dB" suffix are accepted. A Unicode
    // minus sign (U+2212) works like '-'. "off", "-INF" and "-70" all read as 0. Anything above
    // unity ("0.1"), an empty string, a word and "nan" give no value.
    const struct {
        const char* typed;
        std::optional<int32_t> linear;
    } cases[] = {
        {"0", gain::kUnity},          {"-6", gain::LinearOfDb(-6)}, {" -6.5 dB ", gain::LinearOfDb(-6.5)},
        {"\u2212" "3", gain::LinearOfDb(-3)}, {"off", 0},           {"-INF", 0},
        {"-70", 0},                   {"0.1", std::nullopt},        {"", std::nullopt},
        {"six", std::nullopt},        {"nan", std::nullopt},
    };
    // fromUtf8 turns the encoded U+2212 into the single minus character the parser sees.
    for (const auto& c : cases) EXPECT_EQ(matrix::ParseGain(QString::fromUtf8(c.typed)), c.linear) << c.typed;
    // GainText shows 0 as "off" and unity as "0", and shows a whole dB value without a decimal.
    EXPECT_EQ(matrix::GainText(0), QStringLiteral("off"));
    EXPECT_EQ(matrix::GainText(gain::kUnity), QStringLiteral("0"));
    EXPECT_EQ(matrix::GainText(gain::LinearOfDb(-6)), QStringLiteral("-6"));
}

// Keys on the current cell: what each sends, and that each is one step.
struct KeyCase {
    // The label for SCOPED_TRACE, so a failure names the key case.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // A row of -1 or -2 is counted from the end of the grid and resolved by Resolve.
    Spot at;
    // A function of the model, so the path can depend on it. The cases listed here ignore their
    // argument.
    std::function<std::string(const ModelInfo&)> path;
    // Maps the state read before the key to the value expected after it. The absolute cases ignore
    // their argument, and only the pan case adds to it.
    std::function<int64_t(int64_t before)> expected;
};

// PageDown and minus start from {0, 0}, which is at unity at power-on, so they land on -6 dB and
// -1 dB. Plus, starting from the off send, goes to the faders' bottom. Shift+Right adds one
// kPanStep to whatever pan was there before.
const KeyCase kKeyCases[] = {
    {"M mutes an input's send", Qt::Key_M, Qt::NoModifier, kIn3Out5,
     [](const ModelInfo&) { return MonitorPath(2, 4, "mute"); }, [](int64_t) { return 1; }},
    {"S solos an input's send", Qt::Key_S, Qt::NoModifier, kIn3Out5,
     [](const ModelInfo&) { return MonitorPath(2, 4, "solo"); }, [](int64_t) { return 1; }},
    {"M mutes a pipe", Qt::Key_M, Qt::NoModifier, {-1, 3},
     [](const ModelInfo&) { return std::string("pipes.3.mute"); }, [](int64_t) { return 1; }},
    {"M mutes a bus", Qt::Key_M, Qt::NoModifier, {-2, 5},
     [](const ModelInfo&) { return std::string("busses.5.mute"); }, [](int64_t) { return 1; }},
    {"PageDown is 6 dB down", Qt::Key_PageDown, Qt::NoModifier, {0, 0},
     [](const ModelInfo&) { return MonitorPath(0, 0, "gain"); }, [](int64_t) { return gain::LinearOfDb(-6); }},
    {"minus is 1 dB down", Qt::Key_Minus, Qt::NoModifier, {0, 0},
     [](const ModelInfo&) { return MonitorPath(0, 0, "gain"); }, [](int64_t) { return gain::LinearOfDb(-1); }},
    {"plus from off is the faders' bottom", Qt::Key_Plus, Qt::NoModifier, kIn3Out5,
     [](const ModelInfo&) { return MonitorPath(2, 4, "gain"); }, [](int64_t) { return gain::LinearOfDb(-66); }},
    {"Home is unity", Qt::Key_Home, Qt::NoModifier, kIn3Out5,
     [](const ModelInfo&) { return MonitorPath(2, 4, "gain"); }, [](int64_t) { return gain::kUnity; }},
    {"End is -66 dB", Qt::Key_End, Qt::NoModifier, {0, 0},
     [](const ModelInfo&) { return MonitorPath(0, 0, "gain"); }, [](int64_t) { return gain::DbToLinear(-66); }},
    {"Delete is off", Qt::Key_Delete, Qt::NoModifier, {-1, 2},
     [](const ModelInfo&) { return std::string("pipes.2.gain"); }, [](int64_t) { return 0; }},
    {"Shift+Right pans right", Qt::Key_Right, Qt::ShiftModifier, {0, 0},
     [](const ModelInfo&) { return MonitorPath(0, 0, "pan"); },
     [](int64_t before) { return before + MatrixView::kPanStep; }},
};

// Rows counted from the end: -1 a pipe row of that column, -2 the bus row.
Spot Resolve(const matrix::Grid& grid, Spot at) {
    // Resolves a row counted from the end. {-1, 3} becomes {Inputs() + 3, 3}, the pipe row of bus
    // 3, and {-2, 5} becomes {Rows() - 1, 5}, the bus row.
    if (at.row == -1) return {grid.Inputs() + at.column, at.column};
    if (at.row == -2) return {grid.Rows() - 1, at.column};
    return at;
}

// Each key case runs on the same window. Each case is undone at its end, so the next case starts
// from the power-on state.
TEST_P(MatrixTest, EachKeyOnACellSendsItsValueAsOneStep) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const Spot spot = Resolve(view->Cells(), c.at);
        // For an input row the row index is the input's index, so the Ungang call releases that
        // input's pair on this bus.
        if (spot.row < view->Cells().Inputs()) Ungang(spot.row, spot.column);
        // Releases the playback and master gangs of this column's pair as well. A pipe or bus key
        // then changes only the target cell, and the single-path check holds.
        Mixer().SetGangEngaged(mixer::GangOwner::Playback, 0, spot.column / 2, false);
        Mixer().SetGangEngaged(mixer::GangOwner::Master, 0, spot.column / 2, false);
        view->SetCurrent(spot);
        const std::string path = c.path(engine->Model());
        // Read from the interface itself, so the pan case can add to this value and the undo check
        // can compare against it.
        const int64_t before = State(path);
        const size_t steps = History().UndoCount();
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(State(path), c.expected(before));
        // Exactly one new undo step per key.
        EXPECT_EQ(History().UndoCount(), steps + 1);
        // And back.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Z must restore the interface to the value read before the key.
        EXPECT_EQ(State(path), before);
    }
}

TEST_P(MatrixTest, SOnARowWithoutSoloSaysSoAndSendsNothing) {
    // The bus row has mute and gain but no solo.
    const Spot bus{view->Cells().Rows() - 1, 1};
    view->SetCurrent(bus);
    // The whole state JSON is compared as a string, so any write at all to the interface would
    // show.
    const std::string before = sim->Sim().StateJson();
    QTest::keyClick(view, Qt::Key_S);
    EXPECT_EQ(sim->Sim().StateJson(), before);
    EXPECT_EQ(window->MessageText(), QStringLiteral("Only an input has a solo."));
    EXPECT_FALSE(History().CanUndo());
}

TEST_P(MatrixTest, TheArrowKeysMoveTheSelectionOverEveryCellAndStopAtTheEdges) {
    const matrix::Grid& grid = view->Cells();
    // Up and Left from the top-left cell must leave the selection where it is.
    view->SetCurrent({0, 0});
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->Current(), (Spot{0, 0}));
    int visited = 1;
    // Across each row and down: the keyboard reaches every cell.
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 1; column < grid.Columns(); ++column) {
            // A snake path: even rows go right and odd rows go left, so each Down starts the next
            // row at the column where the last one ended.
            QTest::keyClick(view, row % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
            // Counts the start cell plus one per key press. For R rows and C columns that is 1 +
            // R(C-1) + (R-1) = R·C. For example, 3 rows and 2 columns give 1 + 3 + 2 = 6.
            ++visited;
        }
        if (row + 1 < grid.Rows()) {
            QTest::keyClick(view, Qt::Key_Down);
            ++visited;
        }
        // After each row the selection has moved down one row, except after the last row, where no
        // Down was pressed.
        EXPECT_EQ(view->Current().row, row + (row + 1 < grid.Rows() ? 1 : 0));
        // The selection is always in view.
        EXPECT_TRUE(Port()->rect().contains(view->CellRect(view->Current())));
    }
    EXPECT_EQ(visited, grid.Rows() * grid.Columns());
    // Down on the last row stays there.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->Current().row, grid.Rows() - 1);
    EXPECT_FALSE(History().CanUndo()) << "moving changes nothing";
}

TEST_P(MatrixTest, TheWheelStepsOneDbANotchAndATurnIsOneStep) {
    Ungang(0, 0);
    // Three notches down in total from unity: -1 and then -2, giving -3 dB.
    Wheel({0, 0}, -1);
    Wheel({0, 0}, -2);
    EXPECT_EQ(State(MonitorPath(0, 0, "gain")), gain::LinearOfDb(-3));
    // The turn is still open; undo takes all of it back.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(MonitorPath(0, 0, "gain")), gain::kUnity);
    // Ctrl+Y redoes the whole turn as one step.
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(State(MonitorPath(0, 0, "gain")), gain::LinearOfDb(-3));
}

// ---------------------------------------------------------------- gangs

TEST_P(MatrixTest, AGangedPairOfInputsMovesTogetherWithTheDesksRule) {
    // Input 3 and 4 are ganged on every pair at the factory.
    ASSERT_TRUE(mixer::GangPartner(Mixer(), {Param::MonitorGain, 2, 4}));
    // Give the partner an offset first, as a user would.
    view->SetCurrent({3, 4});
    // Home on the partner input 4 sends unity to both inputs, because the pair is still ganged.
    QTest::keyClick(view, Qt::Key_Home);  // both to unity
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::kUnity);
    EXPECT_EQ(State(MonitorPath(3, 4, "gain")), gain::kUnity);
    DragUp(kIn3Out5, -60);  // 180 down the faders' scale
    // ValueOf maps the gain back onto the faders' scale, where unity is 1000 here. 60 pixels at 3
    // a pixel is 180, so about 820 is expected.
    const double moved = matrix::ValueOf(GainAt(kIn3Out5));
    EXPECT_NEAR(moved, 1000 - 180, 1.0);
    // The same step on the faders' scale: the same gain, but for the last
    // bit the conversions truncate.
    EXPECT_NEAR(State(MonitorPath(3, 4, "gain")), State(MonitorPath(2, 4, "gain")), 2);
    // A mute follows; a solo does not.
    QTest::keyClick(view, Qt::Key_M);
    EXPECT_EQ(State(MonitorPath(2, 4, "mute")), 1);
    EXPECT_EQ(State(MonitorPath(3, 4, "mute")), 1);
    QTest::keyClick(view, Qt::Key_S);
    EXPECT_EQ(State(MonitorPath(2, 4, "solo")), 1);
    EXPECT_EQ(State(MonitorPath(3, 4, "solo")), 0);
    // Undo, step by step: the solo, the mute of both, then the drag of both.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(MonitorPath(3, 4, "mute")), 0);
    // The third Ctrl+Z takes back the drag on both inputs, which leaves the Home step before it.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::kUnity);
    EXPECT_EQ(State(MonitorPath(3, 4, "gain")), gain::kUnity);
    // Released, the neighbour stays.
    Ungang(2, 4);
    // 30 pixels down moves only the dragged input now.
    DragUp(kIn3Out5, -30);
    EXPECT_EQ(State(MonitorPath(3, 4, "gain")), gain::kUnity);
    EXPECT_NE(State(MonitorPath(2, 4, "gain")), gain::kUnity);
}

// ---------------------------------------------------------------- changes from elsewhere

TEST_P(MatrixTest, AChangeThroughTheModelRepaintsItsCellOnlyBeforeTheNextTick) {
    // Spot (1, 2) is input 2's send to bus 3, the cell of the mute written below.
    const Spot spot{1, 2};
    const QImage before = Drawn();
    const int paints = view->PaintCount();
    {
        // Inside this block, writes are marked as coming from elsewhere, not from the matrix. The
        // scope ends before the events run.
        mixer::MixerModel::OriginScope remote(Mixer(), mixer::Origin::Remote);
        Mixer().Write({Param::MonitorMute, 1, 2}, 1);
    }
    QApplication::processEvents();
    // Exactly one paint, and it is clipped to the changed cell alone.
    EXPECT_EQ(view->PaintCount(), paints + 1);
    EXPECT_EQ(view->LastPainted().boundingRect(), view->CellRect(spot));
    const QImage after = Drawn();
    ASSERT_EQ(before.size(), after.size());
    // The grab is in device pixels. Dividing by the ratio maps each pixel to the logical
    // coordinates CellRect uses. At a ratio of 2, pixel (41, 20) falls at (20, 10).
    const qreal ratio = after.devicePixelRatio();
    const QRect cell = view->CellRect(spot);
    int changed = 0, outside = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                if (!cell.contains(QPoint(int(x / ratio), int(y / ratio)))) ++outside;
            }
    // More than 20 pixels must have changed, so the mute is drawn and not just a stray pixel.
    EXPECT_GT(changed, 20) << "the mute shows";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(State(MonitorPath(1, 2, "mute")), 1);
}

TEST_P(MatrixTest, AChangeOnTheInterfaceShowsWithinAWholePassOfTheReadBack) {
    // Another program (coralctl) on the same interface.
    CVelk1394List other(sim->Link());
    CVelk1394* device = other.GetDevice(0);
    ASSERT_NE(device, nullptr);
    device->Open();
    const matrix::Grid& grid = view->Cells();
    const Spot last{grid.Rows() - 1, grid.Columns() - 1};
    ASSERT_TRUE(device->SetMonitorGain(2, 4, gain::LinearOfDb(-6)));
    ASSERT_TRUE(device->SetBusOutMute(last.column, 1));
    // Every cell the grid shows is on the engine's watched list that the read-back walks.
    ASSERT_EQ(engine->WatchedCells().size(), grid.AllCells().size());
    int ticks = 0;
    // Pings until both changes have arrived or a whole pass of kWatchedRefreshTicks has been
    // spent.
    while (ticks < engine::Engine::kWatchedRefreshTicks &&
           (GainAt(kIn3Out5) != gain::LinearOfDb(-6) || Mixer().Value(*grid.Mute(last)) != 1)) {
        engine->MeterPing();
        ++ticks;
    }
    EXPECT_EQ(GainAt(kIn3Out5), gain::LinearOfDb(-6));
    EXPECT_EQ(Mixer().Value(*grid.Mute(last)), 1);
    EXPECT_LE(ticks, engine::Engine::kWatchedRefreshTicks);
    // Closed, the matrix is read back no more.
    window.reset();
    EXPECT_TRUE(engine->WatchedCells().empty());
}

TEST_P(MatrixTest, ACellBeingDraggedIsNotOverwrittenByTheReadBack) {
    Ungang(2, 4);
    CVelk1394List other(sim->Link());
    other.GetDevice(0)->Open();
    const QPoint from = view->CellRect(kIn3Out5).center();
    QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, from);
    // 50 pixels up from an off send leaves a nonzero gain, and the button is still held.
    QTest::mouseMove(Port(), from - QPoint(0, 50));
    const int32_t dragged = GainAt(kIn3Out5);
    ASSERT_NE(dragged, 0);
    EXPECT_TRUE(view->InHand(*view->Cells().Gain(kIn3Out5)));
    // Something else writes the interface under the hand: a whole pass of
    // both read-backs leaves the held cell as the hand put it.
    other.GetDevice(0)->SetMonitorGain(2, 4, gain::LinearOfDb(-40));
    // Two full passes give the read-back every chance to overwrite the held cell.
    for (int tick = 0; tick < 2 * engine::Engine::kWatchedRefreshTicks; ++tick) engine->MeterPing();
    EXPECT_EQ(GainAt(kIn3Out5), dragged);
    // One more pixel of movement means the release sends the hand's value, not a stale one.
    QTest::mouseMove(Port(), from - QPoint(0, 51));
    QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 51));
    EXPECT_FALSE(view->InHand(*view->Cells().Gain(kIn3Out5)));
    // After the release the interface holds the model's value, so the hand's value won over the
    // other program's write.
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), GainAt(kIn3Out5));
}

TEST_P(MatrixTest, OfflineTheMatrixIsDimmedAndTakesNoEdits) {
    // kFailedPollsOffline failed pings are needed before the engine reports that it is offline.
    sim->Sim().Unplug();
    for (int tick = 0; tick < engine::Engine::kFailedPollsOffline; ++tick) engine->MeterPing();
    ASSERT_FALSE(engine->Online());
    // The view stops being live and draws dimmed.
    EXPECT_FALSE(view->Live());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("disconnected")));
    view->SetCurrent({0, 0});
    // The mute key while offline records nothing in the history.
    QTest::keyClick(view, Qt::Key_M);
    EXPECT_FALSE(History().CanUndo());
}

// ---------------------------------------------------------------- accessibility

TEST_P(MatrixTest, AssistiveTechnologyReadsATableWithHeadersNamesAndValues) {
    const matrix::Grid& grid = view->Cells();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), grid.Rows());
    EXPECT_EQ(t->columnCount(), grid.Columns());
    // One accessible child per column header, plus one row header and C cells per row: C + R(C+1).
    // For example, 2 rows and 3 columns give 3 + 2·4 = 11.
    EXPECT_EQ(table->childCount(), grid.Columns() + grid.Rows() * (grid.Columns() + 1));

    QAccessibleInterface* cell = t->cellAt(kIn3Out5.row, kIn3Out5.column);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    // A cell's name is its row header followed by "to" and its column header.
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("IN A3 to Analog Out 5"));
    EXPECT_EQ(cell->parent(), table);
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    QAccessibleTableCellInterface* c = cell->tableCellInterface();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rowIndex(), kIn3Out5.row);
    EXPECT_EQ(c->columnIndex(), kIn3Out5.column);
    ASSERT_EQ(c->columnHeaderCells().size(), 1);
    EXPECT_EQ(c->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(c->columnHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("Analog Out 5"));
    ASSERT_EQ(c->rowHeaderCells().size(), 1);
    EXPECT_EQ(c->rowHeaderCells()[0]->role(), QAccessible::RowHeader);
    EXPECT_EQ(c->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("IN A3"));

    // The value: read, and set as a typed value is, one step.
    QAccessibleValueInterface* value = cell->valueInterface();
    ASSERT_NE(value, nullptr);
    // An off send reads as the floor dB value, while its text reads "off".
    EXPECT_EQ(value->currentValue().toDouble(), double(gain::kFloorDb));
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("off"));
    Ungang(2, 4);
    // The value is set in dB, like a typed value. The gang was released first, so only this send
    // moves.
    value->setCurrentValue(-9.0);
    EXPECT_EQ(State(MonitorPath(2, 4, "gain")), gain::LinearOfDb(-9));
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), -9.0);
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("-9 dB"));
    // Setting the value through the accessibility interface is one undo step.
    EXPECT_EQ(History().UndoCount(), 1u);
    view->SetCurrent(kIn3Out5);
    QTest::keyClick(view, Qt::Key_M);
    // The mute is added after the gain in the value text.
    EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("-9 dB, muted"));

    // The other rows: a pipe, a crosspoint a pipe lacks, the bus row.
    const int pipe = grid.Inputs() + 4;
    EXPECT_EQ(t->cellAt(pipe, 4)->text(QAccessible::Name), QStringLiteral("PLAY A5 to Analog Out 5"));
    EXPECT_EQ(t->cellAt(pipe, 4)->valueInterface()->currentValue().toDouble(), 0.0);
    // Column 5 is a crosspoint a pipe does not have, so it offers no value. It reads "no route"
    // and is read-only.
    EXPECT_EQ(t->cellAt(pipe, 5)->valueInterface(), nullptr);
    EXPECT_EQ(t->cellAt(pipe, 5)->text(QAccessible::Value), QStringLiteral("no route"));
    EXPECT_TRUE(t->cellAt(pipe, 5)->state().readOnly);
    EXPECT_EQ(t->cellAt(grid.Rows() - 1, 0)->text(QAccessible::Name), QStringLiteral("Analog Out 1 bus"));
    // One row past the last row has no cell.
    EXPECT_EQ(t->cellAt(grid.Rows(), 0), nullptr);
    // The last bus of each model by its kind's own number.
    const QString lastBus = GetParam() == Model::CB8 ? QStringLiteral("Digital Out 2") : QStringLiteral("Analog Out 12");
    EXPECT_EQ(t->cellAt(0, grid.Columns() - 1)->tableCellInterface()->columnHeaderCells()[0]->text(QAccessible::Name),
              lastBus);

    // The focus follows the selection.
    view->setFocus();
    view->SetCurrent({1, 1});
    // Right from (1, 1) makes (1, 2) current, and the accessible focus and selection follow it.
    QTest::keyClick(view, Qt::Key_Right);
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, t->cellAt(1, 2));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->tableCellInterface()->isSelected());
    ASSERT_EQ(t->selectedCells().size(), 1);
    EXPECT_EQ(t->selectedCells()[0], focused);
    // A point on the screen finds its cell.
    const QRect place = focused->rect();
    // childAt takes screen coordinates, the same ones rect() reports.
    EXPECT_EQ(table->childAt(place.center().x(), place.center().y()), focused);
}

// ---------------------------------------------------------------- pictures

TEST_P(MatrixTest, APictureOfTheWholeMatrix) {
    // A few states to see: a mute, a solo, a gain, a pan, a muted bus.
    Ungang(2, 4);
    view->SetCurrent(kIn3Out5);
    // Home to unity, then two PageDowns at 6 dB each, leaves input 3's send at -12 dB.
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_PageDown);
    view->SetCurrent({4, 4});
    QTest::keyClick(view, Qt::Key_M);
    view->SetCurrent({0, 0});
    QTest::keyClick(view, Qt::Key_S);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    view->SetCurrent({view->Cells().Rows() - 1, 3});
    QTest::keyClick(view, Qt::Key_M);
    view->SetCurrent(kIn3Out5);
    // Fits the window to the whole grid so the picture needs no scrolling.
    window->FitWholeGrid();
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Saved under the directory given by CORALBEAM_SHOT_DIR at build time, one file per model.
    const std::string file =
        std::string(CORALBEAM_SHOT_DIR) + (GetParam() == Model::CB8 ? "/matrix-cb8.png" : "/matrix-cb12.png");
    EXPECT_TRUE(picture.save(QString::fromStdString(file))) << file;
    // Every cell is on the picture: no scroll bar was needed.
    EXPECT_TRUE(Port()->rect().contains(view->CellRect({view->Cells().Rows() - 1, view->Cells().Columns() - 1})));
}

INSTANTIATE_TEST_SUITE_P(Models, MatrixTest, testing::Values(Model::CB8, Model::CB12),
                         [](const testing::TestParamInfo<Model>& info) {
                             // Names each instance after its model, so test names end in CB8 or
                             // CB12.
                             return info.param == Model::CB8 ? "CB8" : "CB12";
                         });

// ---------------------------------------------------------------- with the desk

class MatrixOnTheDesk : public shelltest::ConsoleTest, public testing::WithParamInterface<Model> {};

TEST_P(MatrixOnTheDesk, CtrlMOpensItAndADragOnIn3Out5SetsThatGain) {
    // Opens the desk on a fresh simulated interface of this model, with no matrix window yet.
    TConsoleForm& console = Open(GetParam());
    ASSERT_EQ(console.Matrix(), nullptr);
    // Ctrl+M is sent to a desk control, the master section's first fader.
    QTest::keyClick(console.MasterSection()->faders[0], Qt::Key_M, Qt::ControlModifier);
    MatrixWindow* window = console.Matrix();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("Matrix")));
    // Ctrl+M again raises the same window.
    QTest::keyClick(console.MasterSection()->faders[0], Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(console.Matrix(), window);

    MatrixView& view = window->View();
    // Releases the same gang as Ungang(2, 4) would: the pair starting at input 2 (2 & ~1 = 2), on
    // bus pair 2 (4 / 2).
    console.Mixer().SetGangEngaged(mixer::GangOwner::Input, 2, 2, false);
    const QPoint from = view.CellRect(kIn3Out5).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // 80 single-pixel moves up, matching DragUp(kIn3Out5, 80).
    for (int y = 1; y <= 80; ++y) QTest::mouseMove(view.viewport(), from - QPoint(0, y));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 80));
    const int64_t sent = testjson::IntAt(sim->Sim().StateJson(), MonitorPath(2, 4, "gain")).value_or(-1);
    // 80 pixels at kValuePerPixel above the faders' bottom of 100 on the faders' scale.
    EXPECT_EQ(sent, matrix::LinearOfValue(100 + 80 * MatrixView::kValuePerPixel));
    // The desk shows pair 1-2: it shows the change when it shows pair 5-6.
    console.SelectBus(4);
    // The desk strip of input 3 shows the sent gain once its pair is on screen.
    EXPECT_EQ(console.InputStrip(2).fader->GainLinear(), sent);
    // One undo takes it back, from the matrix, with the desk's gestures around.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(testjson::IntAt(sim->Sim().StateJson(), MonitorPath(2, 4, "gain")).value_or(-1), 0);
    EXPECT_EQ(console.InputStrip(2).fader->GainLinear(), 0);

    // Closing it ends it; the desk goes on.
    window->close();
    QApplication::processEvents();
    // Runs the deferred deletions queued by the close, so the window is gone before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(console.Matrix(), nullptr);
    // Closing the matrix removes its cells from the read-back.
    EXPECT_TRUE(console.Engine().WatchedCells().empty());
}

TEST_P(MatrixOnTheDesk, ADoubleClickOnAColumnHeaderShowsThatPairOnTheDesk) {
    TConsoleForm& console = Open(GetParam());
    MatrixWindow* window = console.OpenMatrix();
    ASSERT_NE(window, nullptr);
    MatrixView& view = window->View();
    ASSERT_EQ(console.DisplayedBus(), 0);
    // Column 5 is bus 6, so the desk switches to the pair that starts at bus 4.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.ColumnHeaderRect(5).center());
    EXPECT_EQ(console.DisplayedBus(), 4);
    // That pair is tab 2, because 4 / 2 = 2.
    EXPECT_EQ(console.TabBar()->SelectedTab(), 2);
    // And the matrix marks the pair the desk shows, whoever switched it.
    const QImage before = view.viewport()->grab().toImage();
    // F1 on the desk goes back to the first pair, and the matrix must repaint its mark for the
    // pair shown.
    QTest::keyClick(console.MasterSection()->faders[0], Qt::Key_F1);
    EXPECT_EQ(console.DisplayedBus(), 0);
    EXPECT_NE(view.viewport()->grab().toImage(), before);
}

TEST_P(MatrixOnTheDesk, TheSettingsDialogsMatrixButtonOpensIt) {
    TConsoleForm& console = Open(GetParam());
    // The callback runs on the settings dialog when it opens and clicks its matrix button. An
    // ASSERT inside it returns only from the callback.
    platform::ScopedDialogAnswer answer([](QDialog& dialog) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("MatrixButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    console.SettingsButtonClick();
    // The dialog was opened and answered exactly once.
    ASSERT_EQ(answer.Answered(), 1);
    // Lets the opening requested by the button take effect before the checks.
    QApplication::processEvents();
    ASSERT_NE(console.Matrix(), nullptr);
    EXPECT_TRUE(console.Matrix()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Models, MatrixOnTheDesk, testing::Values(Model::CB8, Model::CB12),
                         [](const testing::TestParamInfo<Model>& info) {
                             return info.param == Model::CB8 ? "CB8" : "CB12";
                         });

}  // namespace
