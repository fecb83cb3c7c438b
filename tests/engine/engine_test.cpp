// The engine with no window over a simulated interface: the poll with its
// offline and reconnect rules, a session loaded through the model and taken
// back, the solo count whoever turns a solo on, and the store at the end.
#include "console/engine/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/sessions/capture.h"
#include "console/sessions/flashsession.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/support/tap_link.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/json_lite.h"

namespace {

using mixer::Cell;
using mixer::Origin;
using mixer::Param;

constexpr int32_t kUnity = 16777216;

// A link whose opens a test may refuse: an interface listed, then gone
// before it could be opened.
class OpenGate : public driver::Link {
public:
    explicit OpenGate(driver::Link& inner) : inner(inner) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        ++opens;
        if (refuse && refuse(opens)) return nullptr;
        return inner.Open(path);
    }
    // Given the number of opens so far (this one included).
    std::function<bool(int)> refuse;
    int opens = 0;

private:
    driver::Link& inner;
};

// An engine over a simulated interface of its own, its flash in a
// temporary folder, behind a tap and a gate.
class EngineTest : public testing::TestWithParam<coralsim::Model> {
protected:
    EngineTest()
        : dir("coralbeam-engine"),
          sim(GetParam(), "01-engine", dir.Path() / "01-engine.flash"),
          link({&sim}),
          tap(link),
          gate(tap) {
        auto list = std::make_unique<CVelk1394List>(gate);
        CVelk1394* device = list->GetDevice(0);
        EXPECT_TRUE(engine.Open(device, std::move(list)));
        engine.StartSession();
        engine.Mixer().SelectBus(0);
        engine.Mixer().CountSolos();
    }

    int64_t State(const std::string& path) const {
        return testjson::IntAt(sim.StateJson(), path).value_or(-1);
    }
    mixer::MixerModel& Mixer() { return engine.Mixer(); }
    void Poll(int times = 1) {
        for (int i = 0; i < times; ++i) engine.MeterPing();
    }
    // A write as the desk makes it: one gesture of the history.
    void DeskWrite(const Cell& cell, int32_t value) {
        engine.History().BeginGesture();
        Mixer().Write(cell, value);
        engine.History().EndGesture();
    }

    testsupport::TempDir dir;
    coralsim::Interface sim;
    driver::InProcessLink link;
    testsupport::TapLink tap;
    OpenGate gate;
    engine::Engine engine;
};

// ---------------------------------------------------------------- the poll and the connection

TEST_P(EngineTest, ThreeUnansweredPollsTakeItOfflineAndAReplugBringsItBack) {
    Poll();
    ASSERT_TRUE(engine.Online());
    sim.Unplug();
    Poll(engine::Engine::kFailedPollsOffline - 1);
    EXPECT_TRUE(engine.Online()) << "fewer unanswered polls than the rule keep it online";
    Poll();
    EXPECT_FALSE(engine.Online());
    EXPECT_EQ(engine.ConnectionNote().toStdString(), " - disconnected");
    EXPECT_FALSE(Mixer().Write({Param::PipeMute, 0, 0}, 1)) << "offline, nothing is sent";

    engine.TryReconnect();
    EXPECT_FALSE(engine.Online()) << "still unplugged";
    sim.Replug();
    engine.TryReconnect();
    ASSERT_TRUE(engine.Online());
    EXPECT_TRUE(engine.ConnectionNote().isEmpty());
    EXPECT_NE(Mixer().LastMeters(), nullptr) << "the meters run again at once";
    EXPECT_TRUE(Mixer().Write({Param::PipeMute, 0, 0}, 1));
    EXPECT_EQ(State("pipes.0.mute"), 1);
}

// An interface that is listed but cannot be opened (gone again at once)
// leaves the engine offline with nothing taken for a value; the next look
// takes it.
TEST_P(EngineTest, AReconnectWhoseOpenFailsStaysOffline) {
    DeskWrite({Param::MonitorGain, 1, 0}, kUnity / 2);
    sim.Unplug();
    Poll(engine::Engine::kFailedPollsOffline);
    ASSERT_FALSE(engine.Online());
    sim.Replug();
    // The list's own open passes; the engine's open of the device fails.
    const int listed = gate.opens + 1;
    gate.refuse = [listed](int n) { return n == listed + 1; };
    std::vector<mixer::Change> told;
    auto heard = Mixer().Subscribe([&](const mixer::Change& c) { told.push_back(c); });
    engine.TryReconnect();
    EXPECT_FALSE(engine.Online());
    EXPECT_EQ(engine.ConnectionNote().toStdString(), " - disconnected");
    EXPECT_TRUE(told.empty()) << "nothing read from a dead interface, nothing announced";
    EXPECT_EQ(Mixer().Value({Param::MonitorGain, 1, 0}), kUnity / 2);

    gate.refuse = nullptr;
    engine.TryReconnect();
    EXPECT_TRUE(engine.Online());
}

// The read-back walks the displayed pair's cells over the ticks and leaves
// a cell in the user's hand alone.
TEST_P(EngineTest, TheReadBackShowsChangesMadeElsewhereButNotUnderTheHand) {
    const Cell gain{Param::MonitorGain, 0, 0};
    const Cell mute{Param::MonitorMute, 0, 0};
    Mixer().Read(gain);
    Mixer().Read(mute);
    engine.SetInHand([&](const Cell& c) { return c == gain; });
    // Changed behind the engine's back, as another program would.
    {
        auto list = std::make_unique<CVelk1394List>(link);
        list->GetDevice(0)->Open();
        list->GetDevice(0)->SetMonitorGain(0, 0, kUnity / 4);
        list->GetDevice(0)->SetMonitorMute(0, 0, 1);
    }
    Poll(engine::Engine::kRefreshTicks);
    EXPECT_EQ(Mixer().Value(mute), 1);
    EXPECT_NE(Mixer().Value(gain), kUnity / 4) << "a cell in hand is not read back";
    engine.SetInHand(nullptr);
    Poll(engine::Engine::kRefreshTicks);
    EXPECT_EQ(Mixer().Value(gain), kUnity / 4);
}

// A face's cells (the matrix's) are read back beside the displayed pair:
// each at least once within kWatchedRefreshTicks ticks, evenly spread,
// but the one in the face's hand; no more once the face lets go of them.
TEST_P(EngineTest, WatchedCellsAreReadBackOncePerPassSpreadOverTheTicks) {
    const ModelInfo& model = engine.Model();
    std::vector<Cell> cells;
    // The odd busses: no cell of the displayed pair's read-back among them.
    for (uint16_t input = 0; input < model.inputStripCount; ++input)
        for (uint16_t bus = 1; bus < model.busCount; bus += 2) cells.push_back({Param::MonitorGain, input, bus});
    const Cell held = cells[5];
    engine.WatchCells(cells, [&](const Cell& c) { return c == held; });
    // The gain reads sent since the tap was cleared, of input and bus.
    auto reads = [&](const std::function<bool(int input, int bus)>& keep) {
        int n = 0;
        for (const testsupport::Request& r : tap.Sent(wire::op::kGetMonitorGain))
            if (keep(r.params[0], r.params[1])) ++n;
        return n;
    };
    auto watchedReads = [&] { return reads([](int, int bus) { return bus % 2 == 1; }); };
    const int perTick = (int(cells.size()) + engine::Engine::kWatchedRefreshTicks - 1) /
                        engine::Engine::kWatchedRefreshTicks;
    tap.Clear();
    Poll();
    EXPECT_LE(watchedReads(), perTick);
    EXPECT_GE(watchedReads(), perTick - 1);  // the held cell may fall in this tick
    tap.Clear();
    Poll(engine::Engine::kWatchedRefreshTicks);
    EXPECT_LE(watchedReads(), perTick * engine::Engine::kWatchedRefreshTicks);
    for (const Cell& cell : cells) {
        const int times = reads([&](int input, int bus) { return input == cell.channel && bus == cell.bus; });
        if (cell == held)
            EXPECT_EQ(times, 0);
        else
            EXPECT_GE(times, 1) << cell.channel << " " << cell.bus;
    }
    // The face's hand guards the displayed pair's read-back too.
    const Cell shown{Param::MonitorGain, 0, 0};
    engine.WatchCells(cells, [&](const Cell& c) { return c == shown; });
    tap.Clear();
    Poll(engine::Engine::kRefreshTicks);
    EXPECT_EQ(reads([](int input, int bus) { return input == 0 && bus == 0; }), 0);
    engine.UnwatchCells();
    tap.Clear();
    Poll(engine::Engine::kWatchedRefreshTicks);
    EXPECT_EQ(watchedReads(), 0);
}

// ---------------------------------------------------------------- sessions through the model

TEST_P(EngineTest, ALoadIsOneStepTakenBackAndDoneAgain) {
    const Cell gain{Param::MonitorGain, 2, 2};
    const Cell pipe{Param::PipeMute, 1, 0};
    DeskWrite(gain, kUnity);
    DeskWrite(pipe, 0);
    session::Record saved{};
    Mixer().Capture(saved);
    DeskWrite(gain, kUnity / 8);
    DeskWrite(pipe, 1);
    const size_t stepsBefore = engine.History().UndoCount();

    std::vector<mixer::Change> told;
    auto heard = Mixer().Subscribe([&](const mixer::Change& c) {
        if (c.kind == mixer::Change::Kind::Cell && !c.readBack) told.push_back(c);
    });
    ASSERT_EQ(engine.LoadSession(saved), 1);
    EXPECT_EQ(engine.History().UndoCount(), stepsBefore + 1) << "the load is one step";
    EXPECT_EQ(Mixer().Value(gain), kUnity);
    EXPECT_EQ(Mixer().Value(pipe), 0);
    EXPECT_EQ(State("inputs.2.monitor.2.gain"), kUnity);
    bool sawGain = false;
    for (const mixer::Change& c : told)
        if (c.cell == gain) {
            sawGain = true;
            EXPECT_EQ(c.origin, Origin::Session);
            EXPECT_TRUE(c.hadPrevious);
            EXPECT_EQ(c.previous, kUnity / 8);
        }
    EXPECT_TRUE(sawGain) << "the model announces the loaded value to every face";

    ASSERT_TRUE(engine.History().Undo());
    EXPECT_EQ(State("inputs.2.monitor.2.gain"), kUnity / 8);
    EXPECT_EQ(State("pipes.1.mute"), 1);
    EXPECT_EQ(Mixer().Value(gain), kUnity / 8);
    ASSERT_TRUE(engine.History().Redo());
    EXPECT_EQ(State("inputs.2.monitor.2.gain"), kUnity);
    EXPECT_EQ(State("pipes.1.mute"), 0);
}

// A read that goes unanswered in the capture before a load is no earlier
// value: undo leaves that cell as loaded, never writes what a failed read
// handed back.
TEST_P(EngineTest, AnUnansweredReadBeforeALoadIsNeverWrittenBack) {
    const Cell failing{Param::MonitorGain, 3, 0};
    const Cell answered{Param::MonitorGain, 4, 0};
    DeskWrite(failing, kUnity);
    DeskWrite(answered, kUnity);
    session::Record saved{};
    Mixer().Capture(saved);
    DeskWrite(failing, kUnity / 2);
    DeskWrite(answered, kUnity / 2);

    // Within a load, only the capture before the apply reads monitor gains.
    tap.FailWhen([](const testsupport::Request& r) {
        return r.Is(wire::op::kGetMonitorGain) && r.params[0] == 3 && r.params[1] == 0;
    });
    ASSERT_EQ(engine.LoadSession(saved), 1);
    tap.FailWhen(nullptr);
    EXPECT_EQ(State("inputs.3.monitor.0.gain"), kUnity);

    tap.Clear();
    ASSERT_TRUE(engine.History().Undo());
    EXPECT_EQ(State("inputs.4.monitor.0.gain"), kUnity / 2) << "an answered cell goes back";
    EXPECT_EQ(State("inputs.3.monitor.0.gain"), kUnity) << "not silence, not a guess";
    for (const testsupport::Request& r : tap.Sent(wire::op::kSetMonitorGain))
        EXPECT_FALSE(r.params[0] == 3 && r.params[1] == 0) << "the unread cell is left alone";
}

// ---------------------------------------------------------------- the solo count

TEST_P(EngineTest, TheSoloCountFollowsASoloFromEveryOrigin) {
    const Cell solo{Param::MonitorSolo, 1, 2};
    const struct {
        const char* name;
        std::function<void()> turnOn;
    } rows[] = {
        {"the desk", [&] { DeskWrite(solo, 1); }},
        {"a remote",
         [&] {
             mixer::MixerModel::OriginScope remote(Mixer(), Origin::Remote);
             Mixer().Write(solo, 1);
         }},
        {"a session load",
         [&] {
             session::Record record{};
             Mixer().Capture(record);
             record.PutByte(session::MonitorCell(1, 2) + session::cell::kSolo, 1);
             session::Seal(record);
             ASSERT_EQ(engine.LoadSession(record), 1);
         }},
        {"the read-back of a change made elsewhere",
         [&] {
             auto list = std::make_unique<CVelk1394List>(link);
             list->GetDevice(0)->Open();
             list->GetDevice(0)->SetMonitorSolo(1, 2, 1);
             Mixer().SelectBus(2);
             Poll(engine::Engine::kRefreshTicks);
         }},
        {"the count after a reconnect",
         [&] {
             sim.Unplug();
             Poll(engine::Engine::kFailedPollsOffline);
             sim.Replug();
             {
                 auto list = std::make_unique<CVelk1394List>(link);
                 list->GetDevice(0)->Open();
                 list->GetDevice(0)->SetMonitorSolo(1, 2, 1);
             }
             engine.TryReconnect();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Mixer().SelectBus(0);
        DeskWrite(solo, 0);
        Mixer().Read({Param::MonitorSolo, 1, 3});  // known, so an undo puts it back
        ASSERT_EQ(Mixer().SoloCount(), 0);
        row.turnOn();
        EXPECT_EQ(State("inputs.1.monitor.2.solo"), 1);
        EXPECT_EQ(Mixer().SoloCount(), 1);
        // An odd bus's solo is not one the lamp counts, as on the desk.
        DeskWrite({Param::MonitorSolo, 1, 3}, 1);
        EXPECT_EQ(Mixer().SoloCount(), 1);
        DeskWrite({Param::MonitorSolo, 1, 3}, 0);
        ASSERT_TRUE(engine.History().Undo());  // the odd bus's solo back on
        ASSERT_TRUE(engine.History().Undo());  // and off: the count stays
        EXPECT_EQ(Mixer().SoloCount(), 1);
    }
    DeskWrite(solo, 0);
    EXPECT_EQ(Mixer().SoloCount(), 0);
    ASSERT_TRUE(engine.History().Undo());
    EXPECT_EQ(Mixer().SoloCount(), 1) << "an undo is an origin too";
}

// ---------------------------------------------------------------- the store at the end

TEST_P(EngineTest, TheStoreAtTheEndPutsTheSessionInFlash) {
    Mixer().SetName(mixer::NameKind::Input, 0, "Kick");
    Poll();
    ASSERT_EQ(engine.Close(true), engine::Stored::Yes);
    EXPECT_EQ(engine.Close(true), engine::Stored::NotAsked) << "once only";
    auto list = std::make_unique<CVelk1394List>(link);
    list->GetDevice(0)->Open();
    session::Record stored{};
    ASSERT_TRUE(session::ReadSessionArea(*list->GetDevice(0), stored));
    EXPECT_EQ(session::CheckSession(stored, list->GetDevice(0)->ModelName()), session::Check::Accepted);
    EXPECT_EQ(stored.Name(session::InputEntry(0) + session::input::kName), "Kick");
}

TEST_P(EngineTest, NothingIsStoredAfterACaptureWithAnUnansweredRequest) {
    Poll();
    const uint32_t before = sim.FlashWord(session::kFlashArea);
    tap.FailWhen([](const testsupport::Request& r) { return r.Is(wire::op::kGetMonitorPan); });
    EXPECT_EQ(engine.Close(true), engine::Stored::Unanswered);
    EXPECT_EQ(sim.FlashWord(session::kFlashArea), before) << "the flash keeps what it held";
}

TEST_P(EngineTest, NothingIsStoredOffline) {
    sim.Unplug();
    Poll(engine::Engine::kFailedPollsOffline);
    sim.Replug();
    EXPECT_EQ(engine.Close(true), engine::Stored::Offline);
}

INSTANTIATE_TEST_SUITE_P(Models, EngineTest,
                         testing::Values(coralsim::Model::CB8, coralsim::Model::CB12),
                         [](const testing::TestParamInfo<coralsim::Model>& info) {
                             return info.param == coralsim::Model::CB8 ? std::string("CB8")
                                                                       : std::string("CB12");
                         });

}  // namespace
