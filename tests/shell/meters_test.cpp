#include <QTest>

#include "console/units/metertables.h"
#include "console/controls/peakmeter.h"
#include "console/controls/tinymeter.h"
#include "device/wire.h"
#include "tests/shell/console_fixture.h"

namespace {

using shelltest::ConsoleTest;

TEST(MeterLevel, ConvertsMeterWordsToWholeDecibels) {
    struct Case {
        int32_t word;
        int32_t level;
    };
    const Case cases[] = {
        {0x7FFFFFFF, 0},    // full scale
        {0, -120},          // silence counts as 1e-6
        {-5, -120},         // a negative peak too
        {1, -128},          // a tiny peak stops at the floor
        {1073741824, -6},   // half scale: -6.02 truncated toward zero
        {214748364, -19},   // a hair above a tenth: -19.99999 truncated toward zero
        {21474836, -39},
    };
    for (const Case& c : cases) EXPECT_EQ(c.level, meters::DisplayLevel(c.word)) << c.word;
}

int32_t WordLevel(const uint8_t* reply, int index) {
    return meters::DisplayLevel(int32_t(wire::GetWord(reply + wire::meters::kValues, size_t(index))));
}

class MeterPollTest : public ConsoleTest, public testing::WithParamInterface<coralsim::Model> {};

// Each meter shows the word of its channel: inputs after the busses, small
// meters the bus pairs, the master the displayed pair.
TEST_P(MeterPollTest, EveryMeterReadsItsOwnWord) {
    TConsoleForm& console = Open(GetParam());
    const ModelInfo& model = console.Model();
    for (int input = 0; input < model.inputStripCount; ++input)
        sim->Sim().SetInputSignal(input, -3.0 - 4.0 * input);
    console.SelectBus(4);
    console.MeterPing();
    const uint8_t* reply = console.LastMeters();
    ASSERT_NE(nullptr, reply);
    for (int input = 0; input < model.inputStripCount; ++input)
        EXPECT_EQ(WordLevel(reply, model.busCount + input),
                  console.InputStrip(input).meter->LevelDb()) << "input " << input;
    for (int pair = 0; pair < model.inputStripCount / 2; ++pair) {
        EXPECT_EQ(WordLevel(reply, 2 * pair), console.TinyMeter(pair)->LeftDb()) << "pair " << pair;
        EXPECT_EQ(WordLevel(reply, 2 * pair + 1), console.TinyMeter(pair)->RightDb()) << "pair " << pair;
    }
    EXPECT_EQ(WordLevel(reply, 4), console.MasterSection()->meters[0]->LevelDb());
    EXPECT_EQ(WordLevel(reply, 5), console.MasterSection()->meters[1]->LevelDb());
    // The inputs carry distinct levels, so a meter reading its neighbour's
    // word would have shown.
    EXPECT_NE(console.InputStrip(0).meter->LevelDb(), console.InputStrip(1).meter->LevelDb());
}

TEST_P(MeterPollTest, MidiLampsFollowTheStatusWord) {
    TConsoleForm& console = Open(GetParam());
    for (int tick = 0; tick < 60; ++tick) {
        console.MeterPing();
        const uint32_t status = wire::GetWord(console.LastMeters(), wire::meters::kStatusWord / 4);
        ASSERT_EQ((status & wire::meters::kMidiInBit) != 0, console.MidiInLampLit());
        ASSERT_EQ((status & wire::meters::kMidiOutBit) != 0, console.MidiOutLampLit());
    }
}

INSTANTIATE_TEST_SUITE_P(Models, MeterPollTest,
                         testing::Values(coralsim::Model::CB8, coralsim::Model::CB12));

// One solo on: dark on ticks 0 to 4, lit on ticks 5 to 9, every cycle.
TEST_F(ConsoleTest, SoloLampBlinksWhileASoloIsOn) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    console.Mixer().Write({mixer::Param::MonitorSolo, 0, 0}, 1);
    for (int tick = 0; tick < 20; ++tick) {
        EXPECT_EQ(tick % 10, console.MeterTick());
        console.MeterPing();
        EXPECT_EQ(tick % 10 >= 5, console.SoloLampLit()) << "tick " << tick;
    }
    console.Mixer().Write({mixer::Param::MonitorSolo, 0, 0}, 0);
    for (int tick = 0; tick < 10; ++tick) {
        console.MeterPing();
        EXPECT_FALSE(console.SoloLampLit());
    }
}

// The lamps are drawn where the model keeps them.
TEST_F(ConsoleTest, SoloLampIsDrawnAtTheModelsPlace) {
    TConsoleForm& console = Open(coralsim::Model::CB12);
    console.Mixer().Write({mixer::Param::MonitorSolo, 0, 0}, 1);
    for (int tick = 0; tick < 6; ++tick) console.MeterPing();
    ASSERT_TRUE(console.SoloLampLit());
    const QImage lit = console.grab(console.LampRect(0)).toImage();
    for (int tick = 0; tick < 5; ++tick) console.MeterPing();
    ASSERT_FALSE(console.SoloLampLit());
    const QImage dark = console.grab(console.LampRect(0)).toImage();
    EXPECT_EQ(QRect(764, 80, 10, 10), console.LampRect(0));
    EXPECT_NE(lit, dark);
}

// An interface that does not answer, for fewer polls than take the desk
// offline: nothing moves and the tick stays.
TEST_F(ConsoleTest, FailedPollDrawsNothingAndKeepsTheTick) {
    TConsoleForm& console = Open(coralsim::Model::CB8);
    console.Mixer().Write({mixer::Param::MonitorSolo, 0, 0}, 1);
    for (int tick = 0; tick < 6; ++tick) console.MeterPing();
    const int32_t tick = console.MeterTick();
    const int32_t level = console.InputStrip(0).meter->LevelDb();
    sim->Sim().SetInputSignal(0, -60);
    sim->Sim().InjectFailures(TConsoleForm::kFailedPollsOffline - 1);
    for (int i = 0; i < TConsoleForm::kFailedPollsOffline - 1; ++i) console.MeterPing();
    EXPECT_TRUE(console.Online());
    EXPECT_EQ(nullptr, console.LastMeters());
    EXPECT_EQ(tick, console.MeterTick());
    EXPECT_TRUE(console.SoloLampLit());
    EXPECT_EQ(level, console.InputStrip(0).meter->LevelDb());
    console.MeterPing();
    EXPECT_NE(nullptr, console.LastMeters());
    EXPECT_EQ(tick + 1, console.MeterTick());
}

}  // namespace
