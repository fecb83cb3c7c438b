// A simulated interface of one model with a tapped device list, the model
// record the console would take, a fake console and a record buffer; and a
// scene: a mix in which every value differs from its neighbours, so a value
// landing in the wrong field cannot go unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/sessions/sessionrecord.h"
#include "console/model/modeltable.h"
#include "device/velk1394.h"
#include "tests/sessions/fake_host.h"
#include "tests/support/sim_interface.h"
#include "tests/support/tap_link.h"

namespace sessiontest {

using testsupport::Request;
using testsupport::TapLink;

// The members are declared in the order the constructor builds them: tap wraps sim's link and list
// enumerates through tap. Reordering the declarations would initialise a member against one not
// yet built.
struct Rig {
    explicit Rig(coralsim::Model kind, const std::string& name = "01-sim")
        : sim(kind, name), tap(sim.Link()), list(std::make_unique<CVelk1394List>(tap)) {
        // When the list holds no device, device and model both stay null and Ready() reports
        // false.
        device = list->GetDevice(0);
        if (device) device->Open();
        // Null whenever no device was found, in which case host is made with zero buses.
        model = device ? FindModel(device->ModelName()) : nullptr;
        host = std::make_unique<FakeHost>(model ? model->busCount : 0);
        // This runs after Open, so the requests made by the open are discarded before a test looks
        // at the tap.
        tap.Clear();
    }
    // Counts() and RestartConsole both dereference model, so they need Ready() to hold first.
    bool Ready() const { return device && device->IsValid() && model; }
    session::Counts Counts() const { return session::CountsOf(*model); }
    // The console starting afresh on the same interface: a new window with
    // nothing in it yet.
    void RestartConsole() { host = std::make_unique<FakeHost>(model->busCount); }

    testsupport::SimInterface sim;
    TapLink tap;
    std::unique_ptr<CVelk1394List> list;
    CVelk1394* device = nullptr;
    const ModelInfo* model = nullptr;
    std::unique_ptr<FakeHost> host;
    // The record outlives RestartConsole, which replaces only host, so a record captured before a
    // restart is still here to apply after it.
    session::Record record;
};

// The values of scene `seed` (0, 1, ...): distinct per channel and bus.
struct Scene {
    int seed;
    // Inputs step by 1000003 and buses by 7919, so no two cells of one scene meet. For seed 0,
    // Gain(0,0) is 1000003, Gain(0,1) is 1007922 and Gain(1,0) is 2000006; each seed shifts every
    // cell by 131.
    int32_t Gain(int i, int j) const { return 1000003 * (i + 1) + 7919 * j + 131 * seed; }
    // Wraps modulo 256 to fit the byte: for seed 0, Pan(10,3) is 255 and Pan(10,4) comes back
    // round to 4.
    uint8_t Pan(int i, int j) const { return uint8_t((i * 24 + j * 5 + seed * 3) % 256); }
    uint8_t Solo(int i, int j) const { return (i + j + seed) % 3 == 0; }
    uint8_t Mute(int i, int j) const { return (i + 2 * j + seed) % 4 == 1; }
    uint8_t InputNominal(int i) const { return (i + seed) % 2 ? 2 : 0; }
    bool OutputMinus10(int b) const { return (b + seed) % 3 == 0; }
    int32_t PipeGain(int p) const { return 5000000 + p * 111 + seed * 17; }
    uint8_t PipeMute(int p) const { return (p + seed) % 2; }
    int32_t BusGain(int b) const { return 9000000 - b * 333 - seed * 19; }
    uint8_t BusMute(int b) const { return (b + seed) % 3 == 1; }
    int32_t Rate() const { return seed % 2 ? 96000 : 44100; }
    // strip/2 gives both strips of a pair the same value. Play passes 20 and 22, so the playback
    // and master rows differ: for seed 0 and pair 0 they are 0 and 1.
    uint8_t Gang(int strip, int pair) const { return (strip / 2 + pair + seed) % 2; }
    std::string Name(const char* kind, int channel) const {
        // Seed 0 ends in "%d" and other seeds in "b%s", so a name passed through a format call
        // would come back changed. "play 11b%s" is 10 characters, inside the 21 a record keeps.
        return std::string(kind) + " " + std::to_string(channel) + (seed ? "b%s" : "%d");
    }

    // Mixer values go through the device's setters, while names and gangs are written straight
    // into host as the console holds them. All twelve gang pairs are written whatever the model's
    // count.
    void Play(CVelk1394& d, FakeHost& host, const session::Counts& n) const {
        for (int i = 0; i < n.inputs; ++i) {
            d.SetInputNominal(i, InputNominal(i));
            host.inputNames[size_t(i)] = Name("in", i);
            for (int j = 0; j < n.outputs; ++j) {
                d.SetMonitorGain(i, j, Gain(i, j));
                d.SetMonitorPan(i, j, Pan(i, j));
                d.SetMonitorSolo(i, j, Solo(i, j));
                d.SetMonitorMute(i, j, Mute(i, j));
            }
            for (int k = 0; k < 12; ++k) host.inputGangs[size_t(i)][size_t(k)] = Gang(i, k);
        }
        for (int p = 0; p < n.outputs; ++p) {
            // Output level is written as 2 or 0, and ExpectMixer expects the 2 back as -2. Input
            // level, by contrast, is expected back exactly as written.
            d.SetOutputNominal(p, OutputMinus10(p) ? 2 : 0);
            d.SetPipeOutGain(p, PipeGain(p));
            d.SetPipeOutMute(p, PipeMute(p));
            d.SetBusOutGain(p, BusGain(p));
            d.SetBusOutMute(p, BusMute(p));
            host.pipeNames[size_t(p)] = Name("play", p);
            host.busNames[size_t(p)] = Name("out", p);
        }
        for (int k = 0; k < 12; ++k) {
            host.playbackGangs[size_t(k)] = Gang(20, k);
            host.masterGangs[size_t(k)] = Gang(22, k);
        }
        // Sets source 0 with this scene's rate; ExpectMixer judges only the rate it reads back.
        d.SetClock(0, Rate());
        // Alternates between buses 2 and 4 with the seed's parity.
        host.displayedBus = uint16_t(2 * (seed % 2 + 1));
        host.flags = uint32_t(seed % 2 ? 2 : 0);
    }

    // Every mixer value of the interface and every name and gang of the
    // host is this scene's.
    void Expect(CVelk1394& d, const FakeHost& host, const session::Counts& n) const {
        ExpectMixer(d, n);
        for (int i = 0; i < n.inputs; ++i) {
            EXPECT_EQ(host.inputNames[size_t(i)], Name("in", i));
            // Only the first strip of each pair is compared, and only up to the model's own gang
            // count, though Play wrote twelve.
            for (int k = 0; i % 2 == 0 && k < n.gangs; ++k)
                EXPECT_EQ(host.inputGangs[size_t(i)][size_t(k)], Gang(i, k)) << i << "," << k;
        }
        for (int p = 0; p < n.outputs; ++p) {
            EXPECT_EQ(host.pipeNames[size_t(p)], Name("play", p));
            EXPECT_EQ(host.busNames[size_t(p)], Name("out", p));
        }
        for (int k = 0; k < n.gangs; ++k) {
            EXPECT_EQ(host.playbackGangs[size_t(k)], Gang(20, k)) << k;
            EXPECT_EQ(host.masterGangs[size_t(k)], Gang(22, k)) << k;
        }
        EXPECT_EQ(host.displayedBus, 2 * (seed % 2 + 1));
    }

    // Every mixer value of the interface is this scene's.
    void ExpectMixer(CVelk1394& d, const session::Counts& n) const {
        for (int i = 0; i < n.inputs; ++i) {
            // One out-parameter is reused by every getter. Each check needs the getter's success
            // as well as the value, so a failed read is reported even if v happens to match.
            int32_t v = 0;
            EXPECT_TRUE(d.GetInputNominal(i, v) && v == InputNominal(i)) << "input nominal " << i;
            for (int j = 0; j < n.outputs; ++j) {
                EXPECT_TRUE(d.GetMonitorGain(i, j, v) && v == Gain(i, j)) << i << "," << j;
                EXPECT_TRUE(d.GetMonitorPan(i, j, v) && v == Pan(i, j)) << i << "," << j;
                EXPECT_TRUE(d.GetMonitorSolo(i, j, v) && v == Solo(i, j)) << i << "," << j;
                EXPECT_TRUE(d.GetMonitorMute(i, j, v) && v == Mute(i, j)) << i << "," << j;
            }
        }
        for (int p = 0; p < n.outputs; ++p) {
            int32_t v = 0;
            EXPECT_TRUE(d.GetOutputNominal(p, v) && v == (OutputMinus10(p) ? -2 : 0)) << p;
            EXPECT_TRUE(d.GetPipeOutGain(p, v) && v == PipeGain(p)) << p;
            EXPECT_TRUE(d.GetPipeOutMute(p, v) && v == PipeMute(p)) << p;
            EXPECT_TRUE(d.GetBusOutGain(p, v) && v == BusGain(p)) << p;
            EXPECT_TRUE(d.GetBusOutMute(p, v) && v == BusMute(p)) << p;
        }
        int32_t source = 0, rate = 0;
        EXPECT_TRUE(d.GetClock(source, rate));
        EXPECT_EQ(rate, Rate());
    }
};

}  // namespace sessiontest
