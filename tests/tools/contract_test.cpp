// One table of device operations run through CVelk1394 over two driver
// links, the in-process link straight into simulated interfaces and the
// socket link to the coralsim daemon: both must see exactly the same
// results, failures and stale words included.
#include <gtest/gtest.h>

#include <functional>

#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/tools/sim_daemon.h"

namespace e2e {
namespace {

using Observed = std::vector<int64_t>;

// A named row; `run` flattens everything it saw into integers so that the two links' results
// compare with one equality.
struct ContractOp {
    const char* name;
    std::function<Observed(CVelk1394&)> run;
};


Observed Caps(CVelk1394& d) {
    // The model name is compared by its length only, carried as an integer like the other fields.
    return {d.VendorWord(),       d.ModelCode(),        d.ClockSources(),    d.PipeCount(),
            d.OutputMeterCount(), d.InputMeterCount(),  d.FirmwareVersion(), d.FirmwareVersion2(),
            d.MeterBufferLength(), int64_t(std::string(d.ModelName()).size())};
}

Observed DriverInfo(CVelk1394& d) {
    const bool ok = d.GetDriverInfo();
    // The success flag comes first, so a failed request still compares whatever values the device
    // object holds afterwards.
    return {ok, d.DriverVersion(), d.MinBufferSize(), d.MaxBufferSize(), d.BufferSize()};
}

// Runs in order on one device; later rows see what earlier rows left in the
// hardware and in the request block.
const ContractOp kOps[] = {
    {"caps", Caps},
    {"driver info", DriverInfo},
    {"monitor gain", [](CVelk1394& d) {
         int32_t v = 0;
         // This value is checked again at the end of the test as expected[3], to show that the
         // rows saw real answers.
         const bool set = d.SetMonitorGain(1, 0, 8408526);
         const bool ok = d.GetMonitorGain(1, 0, v);
         return Observed{set, ok, v};
     }},
    {"monitor gain of an unknown input: fails, stale word", [](CVelk1394& d) {
         int32_t v = 0;
         // Input 99 is out of range, so both calls are expected to fail; v shows what the get left
         // in place, and both links must agree on it.
         const bool set = d.SetMonitorGain(99, 0, 5);
         const bool ok = d.GetMonitorGain(99, 0, v);
         return Observed{set, ok, v};
     }},
    {"monitor mute, solo, pan", [](CVelk1394& d) {
         int32_t mute = 0, solo = 0, pan = 0;
         Observed o{d.SetMonitorMute(2, 3, 1), d.SetMonitorSolo(2, 3, 1), d.SetMonitorPan(2, 3, 200)};
         o.insert(o.end(), {d.GetMonitorMute(2, 3, mute), mute, d.GetMonitorSolo(2, 3, solo), solo,
                            d.GetMonitorPan(2, 3, pan), pan});
         return o;
     }},
    {"pipe gain and mute", [](CVelk1394& d) {
         int32_t gain = 0, mute = 0;
         Observed o{d.SetPipeOutGain(4, 1677721), d.SetPipeOutMute(4, 1)};
         o.insert(o.end(), {d.GetPipeOutGain(4, gain), gain, d.GetPipeOutMute(4, mute), mute});
         return o;
     }},
    {"bus gain and mute", [](CVelk1394& d) {
         int32_t gain = 0, mute = 0;
         Observed o{d.SetBusOutGain(5, 4194304), d.SetBusOutMute(5, 1)};
         o.insert(o.end(), {d.GetBusOutGain(5, gain), gain, d.GetBusOutMute(5, mute), mute});
         return o;
     }},
    {"nominal levels", [](CVelk1394& d) {
         int32_t in = 0, out = 0;
         Observed o{d.SetInputNominal(1, wire::kNominalMinus10), d.SetOutputNominal(1, wire::kNominalMinus10)};
         o.insert(o.end(), {d.GetInputNominal(1, in), in, d.GetOutputNominal(1, out), out});
         return o;
     }},
    {"clock", [](CVelk1394& d) {
         int32_t source = 0, rate = 0;
         // A -1 leaves that half of the clock unchanged, as the coralctl table's "clock -1 44100"
         // reading back as Word shows. The last two calls ask for a source and a rate the coralctl
         // tests reject, and the read shows which of the four requests took effect.
         Observed o{d.SetClock(2, -1), d.SetClock(-1, 96000), d.SetClock(5, -1), d.SetClock(-1, 12345)};
         o.insert(o.end(), {d.GetClock(source, rate), source, rate});
         return o;
     }},
    {"flags", [](CVelk1394& d) {
         int32_t a = 0, b = 0;
         // `a` holds the flags after setting two bits, and `b` holds them after clearing one of
         // those bits.
         Observed o{d.SetFlags(wire::kFlagApplied | wire::kFlagProfessional), d.GetFlags(a), a,
                    d.ClearFlags(wire::kFlagApplied), d.GetFlags(b), b};
         return o;
     }},
    {"buffer size", [](CVelk1394& d) {
         // The setter's result is not kept; DriverInfo reads back what the driver actually holds.
         d.SetBufferSize(512);
         Observed o = DriverInfo(d);
         d.SetBufferSize(100);  // not a multiple of 32: the driver keeps 512
         const Observed after = DriverInfo(d);
         o.insert(o.end(), after.begin(), after.end());
         return o;
     }},
    {"meters", [](CVelk1394& d) {
         const uint8_t* reply = d.GetMeters();
         // A missing reply gives the single row {0}, so a failed meter read still compares between
         // links.
         if (!reply) return Observed{0};
         // Of the status word, only the clock-present bit is compared, together with the header's
         // status and result words.
         return Observed{1, wire::GetU32(reply, wire::meters::kStatusWord) & wire::meters::kClockPresentMask,
                         wire::GetU32(reply, wire::kWordStatus), wire::GetU32(reply, wire::kWordResult)};
     }},
    {"flash erase, write, read", [](CVelk1394& d) {
         uint32_t words[wire::kFlashMaxWords];
         // Each word differs by its index, so a shifted, short or repeated write shows up in the
         // read-back.
         for (uint32_t i = 0; i < wire::kFlashMaxWords; ++i) words[i] = 0x5A5A0000u + i;
         Observed o{d.EraseFlash(0x30000), d.WaitFlashReady(), d.WriteFlash(0x30000, 10, words),
                    d.WaitFlashReady()};
         uint32_t back[wire::kFlashMaxWords] = {};
         uint32_t result = 77;
         // The read starts one word before the write and covers 12 words. Word 0 is at 0x2FFFC,
         // words 1 to 10 are the written ones from 0x30000, and word 11 at 0x30028 lies past them,
         // so both edges are seen. `result` starts at 77 to show whether ReadFlash stores it.
         o.push_back(d.ReadFlash(0x2FFFC, 12, back, result));
         o.push_back(result);
         o.insert(o.end(), back, back + 12);
         return o;
     }},
    {"flash refusals", [](CVelk1394& d) {
         uint32_t back[4] = {1, 2, 3, 4};
         uint32_t result = 77;
         // 0x30004 is not the start of a sector, and kFlashBytes is the first address past the
         // flash. `back` is prefilled with 1 to 4 and `result` with 77 so that any write, or the
         // lack of one, is visible.
         Observed o{d.EraseFlash(0x30004), d.ReadFlash(wire::kFlashBytes, 4, back, result), result};
         o.insert(o.end(), back, back + 4);
         // Starts at -1 to show whether GetFlashReady stores a value.
         int ready = -1;
         o.push_back(d.GetFlashReady(ready));
         o.push_back(ready);
         return o;
     }},
    {"firmware version words in flash", [](CVelk1394& d) {
         uint32_t words[2] = {};
         uint32_t result = 0;
         const bool ok = d.ReadFlash(wire::kFirmwareVersionAddress, 2, words, result);
         // The version words stored in flash are compared alongside the version the device object
         // reports.
         return Observed{ok, result, words[0], words[1], d.FirmwareVersion()};
     }},
};

// Every row on every device of a link's list, in list order.
std::vector<Observed> RunAll(driver::Link& link) {
    std::vector<Observed> results;
    CVelk1394List list(link);
    // The count is the first row, so a difference in list length fails on its own at index 0.
    results.push_back({list.Count()});
    for (int i = 0; i < list.Count(); ++i) {
        CVelk1394& device = *list.GetDevice(i);
        device.Open();
        // Device i's rows occupy results 1 + i*N to i*N + N, where N is the number of rows in
        // kOps; the test's index arithmetic depends on this layout.
        for (const ContractOp& op : kOps) results.push_back(op.run(device));
    }
    return results;
}

TEST(LinkContractTest, InProcessAndSocketLinksGiveTheSameResults) {
    SimDaemon sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"cb8", "cb12"}, error)) << error;
    // The same interfaces in the same order, under the names the daemon gave.
    std::vector<std::unique_ptr<coralsim::Interface>> local;
    std::vector<coralsim::Interface*> pointers;
    for (const std::string& endpoint : sim.Endpoints()) {
        const std::string name = NameOf(endpoint);
        // Any model name other than "cb12" maps to CB8, which covers both models started here.
        const auto model = sim.ModelOf(name) == "cb12" ? coralsim::Model::CB12 : coralsim::Model::CB8;
        // Same models, same names and same order as the daemon's, so both lists enumerate
        // equivalent devices.
        local.push_back(std::make_unique<coralsim::Interface>(model, name));
        pointers.push_back(local.back().get());
    }
    driver::InProcessLink inProcess(pointers);
    driver::SocketLink socket(sim.Directory());

    // Each link drives its own simulated hardware, so running one never changes what the other
    // starts from.
    const std::vector<Observed> expected = RunAll(inProcess);
    const std::vector<Observed> actual = RunAll(socket);
    // One count row plus a full set of rows for each of the two devices.
    ASSERT_EQ(expected.size(), 1 + 2 * std::size(kOps));
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual[0], expected[0]) << "device count";
    for (size_t i = 1; i < expected.size(); ++i) {
        // The -1 skips the count row. With the 15 rows of kOps, i = 17 gives (16 % 15) = 1,
        // "driver info", on device 16 / 15 = 1.
        const ContractOp& op = kOps[(i - 1) % std::size(kOps)];
        EXPECT_EQ(actual[i], expected[i]) << "device " << (i - 1) / std::size(kOps) << ": " << op.name;
    }
    // Not a vacuous match: the rows saw real answers.
    EXPECT_EQ(expected[3], (Observed{1, 1, 8408526})) << "monitor gain on the first device";
}

}  // namespace
}  // namespace e2e
