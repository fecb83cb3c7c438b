// The real programs end to end: a coralsim daemon serving a CB8 and a CB12
// on Unix sockets, driven by the coralctl binary and by device objects of
// this process over the socket link, and inspected with `coralsim ctl`.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <algorithm>
#include <sstream>
#include <thread>

#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "tests/tools/json_lite.h"
#include "tests/tools/sim_daemon.h"

namespace e2e {
namespace {

// getline drops each newline, so "a\nb\n" gives two lines and a trailing newline adds no empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Exit code, signal and both streams in one text, so a failed expectation shows what the program
// said.
std::string Describe(const testproc::Result& r) {
    return "exit " + std::to_string(r.exitCode) + " signal " + std::to_string(r.signal) +
           "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// One coralsim daemon serving a cb8 and a cb12 is shared by every test of the suite, so a setting
// made by one test is still there in the tests after it.
class E2eTest : public testing::Test {
protected:
    // Stays null when the daemon could not start, and SetUp then skips each test.
    static inline SimDaemon* sim = nullptr;

    static void SetUpTestSuite() {
        sim = new SimDaemon;
        std::string error;
        // On a failed start the object is deleted and the pointer cleared before reporting, so
        // TearDownTestSuite deletes nothing twice.
        if (!sim->Start({"cb8", "cb12"}, error)) {
            delete sim;
            sim = nullptr;
            FAIL() << error;
        }
    }
    static void TearDownTestSuite() {
        delete sim;  // stops the daemon
        sim = nullptr;
    }
    void SetUp() override {
        if (!sim) GTEST_SKIP() << "no coralsim daemon";
    }

    // The endpoint of a model, by the interface name coralsim gave it.
    static std::string EndpointOf(const char* model) { return sim->EndpointOf(model); }
    // Its index in coralctl's list: the list holds the interfaces newest
    // enumerated first, and they are enumerated by name.
    static std::string IndexOf(const char* model) {
        // Example: with endpoints [A, B] in enumeration order, B gets index 0 and A gets 2 - 1 - 0
        // = 1. A model not found gives "none", which is not a number.
        const auto endpoints = sim->Endpoints();
        for (size_t i = 0; i < endpoints.size(); ++i)
            if (endpoints[i] == EndpointOf(model)) return std::to_string(endpoints.size() - 1 - i);
        return "none";
    }
    static std::optional<int64_t> StateInt(const char* model, const std::string& path) {
        // One integer from the simulator's state of that model, at a dotted path such as
        // "busses.7.gain".
        return testjson::IntAt(sim->State(NameOf(EndpointOf(model))), path);
    }
};

TEST_F(E2eTest, ListShowsBothInterfacesNewestEnumeratedFirst) {
    const testproc::Result r = sim->Coralctl({"list"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto lines = Lines(r.out);
    const auto endpoints = sim->Endpoints();
    ASSERT_EQ(lines.size(), 2u) << r.out;
    ASSERT_EQ(endpoints.size(), 2u);
    // Each line is looked up by its model's own index, so the check holds whichever way the
    // endpoint names sort.
    const std::pair<const char*, const char*> models[] = {{"cb8", "CoralBeam8  0xCB8"},
                                                          {"cb12", "CoralBeam12  0xCB12"}};
    for (const auto& [model, shown] : models) {
        const std::string line = lines.at(std::stoul(IndexOf(model)));
        // The line must begin with index, model name, model id, endpoint and the word firmware,
        // each separated by two spaces; the version after it is not checked.
        EXPECT_EQ(line.rfind(IndexOf(model) + "  " + shown + "  " + EndpointOf(model) + "  firmware ", 0), 0u)
            << line;
    }
    // The name that sorts last is enumerated last and comes first.
    EXPECT_NE(lines[0].find(endpoints[1]), std::string::npos);
}

// An integer the simulator must hold at a state path after the set and get.
struct StateCheck {
    const char* path;
    int64_t value;
};

// The set and get words leave out the device choice, which the test adds from the row's model.
struct SetGetRow {
    const char* model;
    std::vector<std::string> set;
    std::vector<std::string> get;
    const char* printed;  // what get prints, whole
    std::vector<StateCheck> state;
};

void PrintTo(const SetGetRow& row, std::ostream* os) {
    *os << row.model << ":";
    for (const std::string& word : row.set) *os << " " << word;
}

// gtest accepts only letters, digits and underscores in a parameter name, so every other character
// becomes '_', and the row index keeps rows with the same model and setting apart: the first row
// becomes "cb8_monitor_gain_0".
std::string RowName(const testing::TestParamInfo<SetGetRow>& info) {
    std::string name = std::string(info.param.model) + "_" + info.param.set.at(1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

class SetGetTest : public E2eTest, public testing::WithParamInterface<SetGetRow> {};

TEST_P(SetGetTest, SetThenGetAndTheSimulatorHoldsIt) {
    const SetGetRow& row = GetParam();
    auto withDevice = [&](std::vector<std::string> args) {
        // "-d <index>" goes before the row's words, so both runs address the row's model.
        args.insert(args.begin(), {"-d", IndexOf(row.model)});
        return args;
    };
    const testproc::Result set = sim->Coralctl(withDevice(row.set));
    ASSERT_EQ(set.exitCode, 0) << Describe(set);
    const testproc::Result get = sim->Coralctl(withDevice(row.get));
    ASSERT_EQ(get.exitCode, 0) << Describe(get);
    // The whole stdout, trailing newline included, must match.
    EXPECT_EQ(get.out, row.printed);
    // Checked against the simulator's own state, so a value coralctl prints back correctly but the
    // interface stored elsewhere still fails.
    for (const StateCheck& check : row.state)
        EXPECT_EQ(StateInt(row.model, check.path), check.value) << check.path;
}

// The first row also checks that inputs.2.monitor.1.gain stays 0, which catches swapped input and
// monitor indices. --db is accepted after the set words and before get. A nominal of -10 is stored
// as 2 on an input and -2 on a bus. 4194304 is a quarter of 16777216, about -12.04 dB, shown as
// -12.0dB. A clock rate of -1 for Word reads back as 48000. The buffer-size get prints four lines,
// with the driver's version and limits before the size.
const SetGetRow kSetGetRows[] = {
    {"cb8", {"set", "monitor-gain", "1", "2", "-6dB"}, {"get", "monitor-gain", "1", "2"},
     "8408526 (-6.0dB)\n", {{"inputs.1.monitor.2.gain", 8408526}, {"inputs.2.monitor.1.gain", 0}}},
    {"cb12", {"set", "monitor-gain", "11", "10", "-20", "--db"}, {"--db", "get", "monitor-gain", "11", "10"},
     "-20.0dB\n", {{"inputs.11.monitor.10.gain", 1677721}}},
    {"cb8", {"set", "monitor-mute", "3", "0", "on"}, {"get", "monitor-mute", "3", "0"}, "on\n",
     {{"inputs.3.monitor.0.mute", 1}}},
    {"cb8", {"set", "monitor-solo", "2", "1", "on"}, {"get", "monitor-solo", "2", "1"}, "on\n",
     {{"inputs.2.monitor.1.solo", 1}}},
    {"cb12", {"set", "monitor-pan", "4", "7", "centre"}, {"get", "monitor-pan", "4", "7"},
     "127 (centre)\n", {{"inputs.4.monitor.7.pan", 127}}},
    {"cb8", {"set", "pipe-gain", "5", "-20dB"}, {"get", "pipe-gain", "5"}, "1677721 (-20.0dB)\n",
     {{"pipes.5.gain", 1677721}}},
    {"cb8", {"set", "pipe-mute", "6", "on"}, {"get", "pipe-mute", "6"}, "on\n", {{"pipes.6.mute", 1}}},
    {"cb12", {"set", "bus-gain", "7", "4194304"}, {"get", "bus-gain", "7"}, "4194304 (-12.0dB)\n",
     {{"busses.7.gain", 4194304}}},
    {"cb8", {"set", "bus-mute", "8", "on"}, {"get", "bus-mute", "8"}, "on\n", {{"busses.8.mute", 1}}},
    {"cb8", {"set", "input-nominal", "3", "-10"}, {"get", "input-nominal", "3"}, "-10 (2)\n",
     {{"inputs.3.nominal", 2}}},
    {"cb12", {"set", "output-nominal", "4", "-10"}, {"get", "output-nominal", "4"}, "-10 (-2)\n",
     {{"busses.4.nominal", -2}}},
    {"cb8", {"set", "clock", "SPDIF", "88200"}, {"get", "clock"}, "SPDIF 88200\n",
     {{"clock.source", 3}, {"clock.rate", 88200}}},
    {"cb12", {"set", "clock", "Word", "-1"}, {"get", "clock"}, "Word 48000\n",
     {{"clock.source", 2}, {"clock.rate", 48000}}},
    {"cb12", {"set", "flags", "professional"}, {"get", "flags"}, "0x00000002 professional\n",
     {{"flags", 2}}},
    {"cb8", {"set", "buffer-size", "1024"}, {"get", "buffer-size"},
     "driver-version: 2.01.4\nmin-buffer-size: 64\nmax-buffer-size: 2048\nbuffer-size: 1024\n",
     {{"bufferSize", 1024}}},
};

INSTANTIATE_TEST_SUITE_P(Settings, SetGetTest, testing::ValuesIn(kSetGetRows), RowName);

TEST_F(E2eTest, ARefusedRequestIsReportedWithTheOperation) {
    // The interface itself refuses this one, and the message repeats the words as typed.
    const testproc::Result r = sim->Coralctl({"-d", IndexOf("cb8"), "set", "bus-gain", "10", "-6dB"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.err, "coralctl: set bus-gain 10 -6dB: request failed (the interface refused it or did not answer)\n");
    // Refused before any request: the message lists the clock sources this cb12 has.
    const testproc::Result clock = sim->Coralctl({"-d", IndexOf("cb12"), "set", "clock", "SPDIF", "-1"});
    EXPECT_EQ(clock.exitCode, 1) << Describe(clock);
    EXPECT_EQ(clock.err, "coralctl: set clock SPDIF -1: SPDIF is not a clock source of this interface "
                         "(it has Internal 1394 Word ADAT)\n");
    // Index 2 is one past the last of the two interfaces.
    const testproc::Result far = sim->Coralctl({"-d", "2", "caps"});
    EXPECT_EQ(far.exitCode, 1) << Describe(far);
    EXPECT_EQ(far.err, "coralctl: no interface at index 2: found 2 (see coralctl list)\n");
}

// A device object of this process, over the socket link, opened.
struct OpenDevice {
    // Members are built in declaration order; the list is built from the link and the device comes
    // from the list, so this order must stay.
    driver::SocketLink link;
    CVelk1394List list;
    CVelk1394* device;
    OpenDevice(const std::string& dir, const std::string& index)
        : link(dir), list(link), device(list.GetDevice(std::stoi(index))) {
        // GetDevice can give null, which each test checks before use.
        if (device) device->Open();
    }
};

size_t LineCount(const std::filesystem::path& file) {
    std::ifstream in(file);
    return Lines(std::string(std::istreambuf_iterator<char>(in), {})).size();
}

struct BusyRow {
    const char* count;
    const char* kind;
    bool succeeds;
    size_t calls;  // driver calls the one request took
};

// Each row makes the simulator answer busy a given number of times, either at the driver or in the
// result. One GetMonitorGain is then made, and the trace counts the driver calls it took, one line
// per call.
TEST_F(E2eTest, BusyAnswersAreRetriedThroughTheSocket) {
    OpenDevice held(sim->Directory(), IndexOf("cb12"));
    ASSERT_NE(held.device, nullptr);
    const std::string name = NameOf(EndpointOf("cb12"));
    const std::filesystem::path trace = sim->Scratch() / "busy.trace";
    // "3 driver": three busy answers, then a fourth call that succeeds. "2 result": 3 calls. "10
    // result": the request gives up after 10 calls and fails.
    const BusyRow rows[] = {{"3", "driver", true, 4}, {"2", "result", true, 3}, {"10", "result", false, 10}};
    for (const BusyRow& row : rows) {
        // The old trace is removed so the line count holds only this row's calls.
        std::filesystem::remove(trace);
        ASSERT_EQ(sim->Ctl({"trace", name, trace.string()}).exitCode, 0);
        ASSERT_EQ(sim->Ctl({"busy", name, row.count, row.kind}).exitCode, 0);
        int32_t gain = 0;
        EXPECT_EQ(held.device->GetMonitorGain(0, 0, gain), row.succeeds) << row.count << " " << row.kind;
        ASSERT_EQ(sim->Ctl({"trace", name, "off"}).exitCode, 0);
        EXPECT_EQ(LineCount(trace), row.calls) << row.count << " " << row.kind;
        // Each row must use up its busy answers, so none is left over for the next row.
        EXPECT_EQ(StateInt("cb12", "faults.busy"), 0);
    }
}

TEST_F(E2eTest, UnpluggedInterfaceFailsAndANewListFindsItAgain) {
    const std::string name = NameOf(EndpointOf("cb12"));
    OpenDevice held(sim->Directory(), IndexOf("cb12"));
    ASSERT_NE(held.device, nullptr);
    int32_t gain = 0;
    ASSERT_TRUE(held.device->GetMonitorGain(0, 0, gain));

    ASSERT_EQ(sim->Ctl({"unplug", name}).exitCode, 0);
    // The object opened before the unplug is not reopened by anything here, so its request fails.
    EXPECT_FALSE(held.device->GetMonitorGain(0, 0, gain));
    const testproc::Result list = sim->Coralctl({"list"});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    ASSERT_EQ(Lines(list.out).size(), 1u) << list.out;
    EXPECT_NE(list.out.find("CoralBeam8"), std::string::npos);
    // With only the cb8 left, index 1 is out of range.
    EXPECT_EQ(sim->Coralctl({"-d", "1", "caps"}).exitCode, 1);

    ASSERT_EQ(sim->Ctl({"replug", name}).exitCode, 0);
    EXPECT_EQ(Lines(sim->Coralctl({"list"}).out).size(), 2u);
    // A new list and a new device object are needed to reach the interface again.
    OpenDevice fresh(sim->Directory(), IndexOf("cb12"));
    ASSERT_NE(fresh.device, nullptr);
    EXPECT_TRUE(fresh.device->GetMonitorGain(0, 0, gain));
    EXPECT_STREQ(fresh.device->ModelName(), "CoralBeam12");
}

TEST_F(E2eTest, FlashWriteReadEraseRoundTrip) {
    const std::string index = IndexOf("cb8");
    const std::string name = NameOf(EndpointOf("cb8"));
    const std::filesystem::path file = sim->Scratch() / "words.bin";
    std::vector<uint32_t> words(100);  // two blocks of the driver's 64
    // Each word differs, so a shifted or repeated word would show in the comparison.
    for (uint32_t i = 0; i < words.size(); ++i) words[i] = 0xC0DE0000u ^ (i * 0x01010101u);
    {
        std::ofstream out(file, std::ios::binary);
        for (uint32_t w : words) {
            uint8_t bytes[4];
            // The file holds each word in wire::PutU32's byte layout, which the flash write from
            // --file must read back to the same words.
            wire::PutU32(bytes, 0, w);
            out.write(reinterpret_cast<const char*>(bytes), 4);
        }
    }
    // The sector is erased before writing, and the write targets erased flash.
    ASSERT_EQ(sim->Coralctl({"-d", index, "flash", "erase", "0x20000"}).exitCode, 0);
    const testproc::Result write = sim->Coralctl({"-d", index, "flash", "write", "0x20000", "--file", file.string()});
    ASSERT_EQ(write.exitCode, 0) << Describe(write);

    const testproc::Result read = sim->Coralctl({"-d", index, "flash", "read", "0x20000", "100"});
    ASSERT_EQ(read.exitCode, 0) << Describe(read);
    std::vector<uint32_t> shown;
    for (const std::string& line : Lines(read.out)) {
        // Only the part after the colon holds words; the address before it is skipped.
        std::istringstream in(line.substr(line.find(':') + 1));
        for (std::string word; in >> word;) shown.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    }
    EXPECT_EQ(shown, words);
    // The simulator's own view of its flash agrees.
    const testproc::Result direct = sim->Ctl({"flash-read", name, "0x20000", "100"});
    ASSERT_EQ(direct.exitCode, 0) << Describe(direct);
    char last[16];
    // The last word in eight lowercase hex digits, as the simulator's flash-read prints it.
    std::snprintf(last, sizeof last, "%08x", words.back());
    EXPECT_NE(direct.out.find(last), std::string::npos) << direct.out;

    ASSERT_EQ(sim->Coralctl({"-d", index, "flash", "erase", "0x20000"}).exitCode, 0);
    // 0x20000 + 0x18C is 396 bytes, or 99 words on: the last word written, which reads ffffffff
    // after the erase.
    EXPECT_EQ(sim->Coralctl({"-d", index, "flash", "read", "0x2018C", "1"}).out, "0x0002018c: ffffffff\n");
}

TEST_F(E2eTest, NewFirmwareVersionShowsAfterAPowerCycle) {
    const std::string index = IndexOf("cb8");
    const std::string name = NameOf(EndpointOf("cb8"));
    char version[16], sector[16], at[16];
    // The version word as eight hex digits, the form flash write takes a word in.
    std::snprintf(version, sizeof version, "%08x", wire::MakeVersion(1, 3, 7));
    std::snprintf(sector, sizeof sector, "0x%X", wire::SectorStart(wire::kFirmwareVersionAddress));
    std::snprintf(at, sizeof at, "0x%X", wire::kFirmwareVersionAddress);
    // The whole sector holding the version address is erased, since a write goes to erased flash.
    ASSERT_EQ(sim->Coralctl({"-d", index, "flash", "erase", sector}).exitCode, 0);
    ASSERT_EQ(sim->Coralctl({"-d", index, "flash", "write", at, version}).exitCode, 0);
    // The capabilities describe the firmware running since power-on.
    EXPECT_NE(sim->Coralctl({"-d", index, "caps"}).out.find("firmware-version: 1.02.0\n"), std::string::npos);
    ASSERT_EQ(sim->Ctl({"power-cycle", name}).exitCode, 0);
    const testproc::Result caps = sim->Coralctl({"-d", index, "caps"});
    ASSERT_EQ(caps.exitCode, 0) << Describe(caps);
    EXPECT_NE(caps.out.find("firmware-version: 1.03.7\n"), std::string::npos) << caps.out;
    // The version running before the power cycle is still reported, as firmware-version2.
    EXPECT_NE(caps.out.find("firmware-version2: 1.02.0\n"), std::string::npos) << caps.out;
}

TEST_F(E2eTest, MetersFollowTheMixAndShowTheStatusWord) {
    const std::string index = IndexOf("cb8");
    const std::string name = NameOf(EndpointOf("cb8"));
    // 0x5 sets bits 0 and 2, Internal and Word, as FormatMeterStatus names them.
    ASSERT_EQ(sim->Ctl({"clock-present", name, "0x5"}).exitCode, 0);
    const testproc::Result r = sim->Coralctl({"-d", index, "meters"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto lines = Lines(r.out);
    // A status line, then ten bus lines and ten input lines for the cb8.
    ASSERT_EQ(lines.size(), 1u + 10 + 10) << r.out;
    EXPECT_NE(lines[0].find("clock present: Internal Word "), std::string::npos) << lines[0];
}

// The daemon dies under a client that holds a connection: requests fail at
// once instead of hanging, and nothing raises SIGPIPE in the client.
TEST(DaemonKilledTest, HeldConnectionFailsWithoutACrash) {
    // A daemon of its own, so killing it leaves the shared one running for the suite.
    SimDaemon sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"cb8"}, error)) << error;
    struct sigaction previous {};
    struct sigaction fatal {};
    fatal.sa_handler = SIG_DFL;  // a SIGPIPE would end this test process
    // The previous action is kept and restored at the end.
    sigaction(SIGPIPE, &fatal, &previous);

    // Only one interface is served, so it is index 0.
    OpenDevice held(sim.Directory(), "0");
    ASSERT_NE(held.device, nullptr);
    int32_t gain = 0;
    ASSERT_TRUE(held.device->GetMonitorGain(0, 0, gain));
    sim.Kill();
    EXPECT_FALSE(held.device->GetMonitorGain(0, 0, gain));
    EXPECT_FALSE(held.device->SetMonitorGain(0, 0, gain));
    EXPECT_EQ(held.device->GetMeters(), nullptr);
    // kFlashMaxWords words, the largest single write the wire allows.
    uint32_t words[wire::kFlashMaxWords] = {};
    EXPECT_FALSE(held.device->WriteFlash(0x20000, wire::kFlashMaxWords, words));

    // The endpoints left behind lead nowhere: no interface, a clean exit.
    const testproc::Result r = sim.Coralctl({"list"});
    // signal 0 means coralctl was not ended by SIGPIPE or any other signal.
    EXPECT_EQ(r.signal, 0) << Describe(r);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.err, "coralctl: no CoralBeam interface found\n");
    sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace e2e

namespace {

// A watch of the meters goes on through each way an interface goes away
// and comes back, saying so on the error stream.
TEST(MetersWatch, SurvivesTheInterfaceGoingAwayAndComingBack) {
    // Commands that take the interface away and, when needed, bring it back; a power cycle brings
    // it back by itself.
    struct Away {
        const char* name;
        std::vector<std::vector<std::string>> out;  // `coralsim ctl` commands taking it away
        std::vector<std::vector<std::string>> back;
    };
    const Away ways[] = {
        {"unplug", {{"unplug", "01-cb8"}}, {{"replug", "01-cb8"}}},
        {"power cycle", {{"power-cycle", "01-cb8"}}, {}},
    };
    for (const Away& way : ways) {
        // A fresh daemon for each way, so the second way does not start from the first one's
        // state.
        e2e::SimDaemon own;
        std::string error;
        ASSERT_TRUE(own.Start({"cb8"}, error)) << error;
        // One unwatched frame counts the lines a frame takes.
        const testproc::Result once = own.Coralctl({"meters"});
        const auto frameLines = std::count(once.out.begin(), once.out.end(), '\n');
        ASSERT_GT(frameLines, 0) << once.err;
        testproc::Result watched;
        // watched is written on the watcher thread and read only after join.
        std::thread watcher([&] { watched = own.Coralctl({"meters", "--watch", "--count", "40"}); });
        // The watch runs for half a second before the interface goes away, and stays away 600 ms
        // before it comes back.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const auto& command : way.out) own.Ctl(command);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        for (const auto& command : way.back) own.Ctl(command);
        watcher.join();
        EXPECT_EQ(watched.exitCode, 0) << way.name << ": " << watched.err;
        EXPECT_NE(watched.err.find("disconnected"), std::string::npos) << way.name << ": " << watched.err;
        EXPECT_NE(watched.err.find("reconnected"), std::string::npos) << way.name << ": " << watched.err;
        // Forty frames of frameLines lines each: no frame is lost or drawn twice across the
        // outage.
        EXPECT_EQ(std::count(watched.out.begin(), watched.out.end(), '\n'), 40 * frameLines)
            << way.name << ": every frame asked for is drawn";
    }
}

}  // namespace
