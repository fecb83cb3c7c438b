// CaptureSession against a simulated CB8 and CB12 in a known state: every
// field at the offset the file format gives it, nothing beyond the model's
// counts, and the requests a capture makes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "console/sessions/capture.h"
#include "tests/sessions/rig.h"

namespace sessiontest {
namespace {

struct ModelCase {
    coralsim::Model kind;
    const char* name;
    int inputs;
    int outputs;
    int requests;  // monitor cells x 4, plus the other gets and the clock
};

void PrintTo(const ModelCase& m, std::ostream* os) { *os << m.name; }

const ModelCase kModels[] = {
    {coralsim::Model::CB8, "CoralBeam8", 10, 10, 10 * 10 * 4 + 10 + 3 * 10 + 2 * 10 + 1},
    {coralsim::Model::CB12, "CoralBeam12", 12, 12, 649},
};

class CaptureTest : public testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Ready());
        scene.Play(*rig.device, *rig.host, rig.Counts());
        rig.tap.Clear();
    }
    uint32_t U32(size_t offset) const { return rig.record.Word(offset); }
    uint8_t Byte(size_t offset) const { return rig.record.Byte(offset); }

    Rig rig{GetParam().kind};
    Scene scene{0};
};

// The offsets written out, not taken from the record's constants: this is
// the file format other programs and older files rely on.
TEST_P(CaptureTest, EveryFieldAtItsOffset) {
    const ModelCase& m = GetParam();
    const uint32_t crc = session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    EXPECT_EQ(U32(0), 2048u);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.record.data() + 4), m.name);
    EXPECT_EQ(U32(36), 256u);
    EXPECT_EQ(U32(40), 1u) << "flags 0 with bit 0 set";
    EXPECT_EQ(rig.host->flags, 0u) << "the console's copy is not changed";
    for (int i = 0; i < m.inputs; ++i) {
        const size_t entry = 44 + size_t(i) * 24;
        EXPECT_EQ(Byte(entry), scene.InputNominal(i)) << i;
        EXPECT_EQ(Byte(entry + 1), 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(rig.record.data() + entry + 2),
                     scene.Name("in", i).c_str());
        for (int j = 0; j < m.outputs; ++j) {
            const size_t cell = 620 + size_t(i) * 192 + size_t(j) * 8;
            EXPECT_EQ(int32_t(U32(cell)), scene.Gain(i, j)) << i << "," << j;
            EXPECT_EQ(Byte(cell + 4), scene.Pan(i, j)) << i << "," << j;
            EXPECT_EQ(Byte(cell + 5), scene.Solo(i, j)) << i << "," << j;
            EXPECT_EQ(Byte(cell + 6), scene.Mute(i, j)) << i << "," << j;
        }
        for (int k = 0; k < m.outputs / 2; ++k)
            EXPECT_EQ(Byte(5228 + size_t(i) * 12 + size_t(k)), i % 2 ? 0 : scene.Gang(i, k))
                << "gang row " << i << " pair " << k;
    }
    for (int p = 0; p < m.outputs; ++p) {
        const size_t pipe = 5516 + size_t(p) * 28, bus = 6200 + size_t(p) * 28;
        EXPECT_EQ(int32_t(U32(pipe)), scene.PipeGain(p));
        EXPECT_EQ(Byte(pipe + 4), scene.PipeMute(p));
        EXPECT_STREQ(reinterpret_cast<const char*>(rig.record.data() + pipe + 6),
                     scene.Name("play", p).c_str());
        EXPECT_EQ(int32_t(U32(bus)), scene.BusGain(p));
        EXPECT_EQ(Byte(bus + 4), scene.BusMute(p));
        // An output set to "-10" reads back -2; the record keeps its low byte.
        EXPECT_EQ(Byte(bus + 5), scene.OutputMinus10(p) ? 0xFE : 0) << "output nominal " << p;
        EXPECT_STREQ(reinterpret_cast<const char*>(rig.record.data() + bus + 6),
                     scene.Name("out", p).c_str());
    }
    for (int k = 0; k < m.outputs / 2; ++k) {
        EXPECT_EQ(Byte(6188 + size_t(k)), scene.Gang(20, k));
        EXPECT_EQ(Byte(6872 + size_t(k)), scene.Gang(22, k));
    }
    EXPECT_EQ(U32(6888), 2u) << "displayed bus";
    EXPECT_EQ(U32(6892), 0u) << "clock source";
    EXPECT_EQ(U32(6896), uint32_t(scene.Rate()));
    EXPECT_EQ(U32(8188), crc);
    EXPECT_EQ(crc, session::SessionCrc(rig.record.data(), 8188));
}

// Everything beyond the model's counts, and every spare byte, is zero even
// when the record held something else before.
TEST_P(CaptureTest, NothingBeyondTheModelsCounts) {
    const ModelCase& m = GetParam();
    rig.record.bytes.fill(0xA5);
    session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    std::vector<bool> used(8192, false);
    auto use = [&](size_t from, size_t n) {
        for (size_t k = from; k < from + n; ++k) used[k] = true;
    };
    use(0, 4 + 32 + 4 + 4);
    for (int i = 0; i < m.inputs; ++i) {
        use(44 + size_t(i) * 24, 1);
        use(44 + size_t(i) * 24 + 2, 21);
        for (int j = 0; j < m.outputs; ++j) use(620 + size_t(i) * 192 + size_t(j) * 8, 7);
        if (i % 2 == 0) use(5228 + size_t(i) * 12, size_t(m.outputs / 2));
    }
    for (int p = 0; p < m.outputs; ++p) {
        use(5516 + size_t(p) * 28, 5);
        use(5516 + size_t(p) * 28 + 6, 21);
        use(6200 + size_t(p) * 28, 6);
        use(6200 + size_t(p) * 28 + 6, 21);
    }
    use(6188, size_t(m.outputs / 2));
    use(6872, size_t(m.outputs / 2));
    use(6888, 12);
    use(8188, 4);
    for (size_t k = 0; k < 8192; ++k)
        if (!used[k]) {
            ASSERT_EQ(rig.record.Byte(k), 0) << "byte " << k;
        }
}

TEST_P(CaptureTest, ReadsEveryValueOnceAndChangesNothing) {
    const std::string before = rig.sim.Sim().StateJson();
    session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    EXPECT_EQ(rig.tap.Blocks().size(), size_t(GetParam().requests));
    const int cells = GetParam().inputs * GetParam().outputs;
    for (const wire::Op* op : {&wire::op::kGetMonitorGain, &wire::op::kGetMonitorPan,
                               &wire::op::kGetMonitorSolo, &wire::op::kGetMonitorMute})
        EXPECT_EQ(rig.tap.Count(*op), cells);
    EXPECT_EQ(rig.sim.Sim().StateJson(), before);
}

// Names are kept as typed: "%" is not a format, 21 characters stay whole,
// a longer one is cut to 21, an empty one is empty.
TEST_P(CaptureTest, NamesAsTyped) {
    struct Case {
        std::string* slot;
        const char* typed;
        size_t offset;
        const char* stored;
    };
    const Case cases[] = {
        {&rig.host->inputNames[0], "100% %s%n", 44 + 2, "100% %s%n"},
        {&rig.host->inputNames[1], "ABCDEFGHIJKLMNOPQRSTU", 44 + 24 + 2, "ABCDEFGHIJKLMNOPQRSTU"},
        {&rig.host->pipeNames[1], "", 5516 + 28 + 6, ""},
        {&rig.host->busNames[3], "Bus with a name too long", 6200 + 3 * 28 + 6, "Bus with a name too l"},
    };
    for (const Case& c : cases) *c.slot = c.typed;
    session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    for (const Case& c : cases) {
        EXPECT_STREQ(reinterpret_cast<const char*>(rig.record.data() + c.offset), c.stored);
        EXPECT_EQ(rig.record.Byte(c.offset + 21), 0);
    }
}

// A failed request leaves in its field what the device object handed back;
// the capture goes on and still seals the record.
TEST_P(CaptureTest, GoesOnPastAFailedClockRequest) {
    rig.tap.FailWhen([](const Request& r) { return r.Is(wire::op::kGetClock); });
    session::CaptureSession(*rig.device, *rig.model, *rig.host, rig.record);
    EXPECT_EQ(rig.record.Int(6892), -1);
    EXPECT_EQ(rig.record.Int(6896), -1);
    EXPECT_EQ(session::CheckSession(rig.record, GetParam().name), session::Check::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Models, CaptureTest, testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sessiontest
