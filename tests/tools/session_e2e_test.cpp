// coralctl session against a coralsim daemon over the socket link: files
// saved, changed and loaded back, the flash session, show and diff, and
// the refusals with their reasons.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/json_lite.h"
#include "tests/tools/sim_daemon.h"

namespace e2e {
namespace {

// Exit code and both streams, appended to failed expectations so the tool's own message shows.
std::string Describe(const testproc::Result& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

class SessionE2eTest : public testing::Test {
protected:
    // One coralsim daemon serving a cb8 and a cb12 interface is shared by every test in the suite;
    // it stays null when startup failed, and SetUp then skips each test.
    static inline SimDaemon* sim = nullptr;

    static void SetUpTestSuite() {
        sim = new SimDaemon;
        std::string error;
        if (!sim->Start({"cb8", "cb12"}, error)) {
            delete sim;
            sim = nullptr;
            // Failing here marks the suite failed, while the tests themselves are skipped by
            // SetUp.
            FAIL() << error;
        }
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override {
        if (!sim) GTEST_SKIP() << "no coralsim daemon";
    }

    // coralctl on the interface of `model`, which must succeed.
    static std::string Ok(const char* model, std::vector<std::string> args) {
        // EXPECT rather than ASSERT, so a failed command is reported and the test goes on with its
        // output.
        const testproc::Result r = On(model, std::move(args));
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        return r.out;
    }
    static testproc::Result On(const char* model, std::vector<std::string> args) {
        const auto endpoints = sim->Endpoints();
        const std::string mine = sim->EndpointOf(model);
        // The -d number is the endpoint's position counted from the end of the list: with two
        // endpoints and this model's first, the command gets -d 1. When no endpoint matches, no -d
        // is added.
        for (size_t i = 0; i < endpoints.size(); ++i)
            if (endpoints[i] == mine) args.insert(args.begin(), {"-d", std::to_string(endpoints.size() - 1 - i)});
        return sim->Coralctl(args);
    }
    static std::optional<int64_t> State(const char* model, const std::string& path) {
        // The simulator's JSON state for the model's interface, read at a dotted path; nothing
        // when the interface, the state or the path is missing.
        return testjson::IntAt(sim->State(NameOf(sim->EndpointOf(model))), path);
    }
    // A path in the daemon's scratch directory; the file itself need not exist.
    static std::string File(const std::string& name) { return (sim->Scratch() / name).string(); }
};

struct Change {
    std::vector<std::string> saved;    // set before the save
    std::vector<std::string> changed;  // set after it
    const char* path;                  // in the simulator's state
    // The raw number the simulator state holds, which can differ from the text given to set, as
    // -6dB reads back as 8408526.
    int64_t value;                     // as saved
};

// What a load brings back, on both models.
TEST_F(SessionE2eTest, SaveChangeLoadBringsTheMixBack) {
    // Each change sets a different value after the save than before it, so every path checked
    // after the load shows whether the load restored it.
    const std::vector<Change> changes = {
        {{"monitor-gain", "1", "2", "-6dB"}, {"monitor-gain", "1", "2", "0"}, "inputs.1.monitor.2.gain", 8408526},
        {{"monitor-pan", "3", "0", "200"}, {"monitor-pan", "3", "0", "left"}, "inputs.3.monitor.0.pan", 200},
        {{"monitor-solo", "0", "4", "on"}, {"monitor-solo", "0", "4", "off"}, "inputs.0.monitor.4.solo", 1},
        {{"pipe-mute", "5", "on"}, {"pipe-mute", "5", "off"}, "pipes.5.mute", 1},
        {{"bus-gain", "7", "4194304"}, {"bus-gain", "7", "0"}, "busses.7.gain", 4194304},
        {{"output-nominal", "4", "-10"}, {"output-nominal", "4", "+4"}, "busses.4.nominal", -2},
        {{"input-nominal", "2", "-10"}, {"input-nominal", "2", "+4"}, "inputs.2.nominal", 2},
        {{"clock", "Internal", "96000"}, {"clock", "Internal", "44100"}, "clock.rate", 96000},
        {{"flags", "professional"}, {"flags", "0"}, "flags", 3},
    };
    // Both models take the same commands; each saves to a file named after it, so the two runs
    // never share a file.
    for (const char* model : {"cb8", "cb12"}) {
        SCOPED_TRACE(model);
        const std::string file = File(std::string("mix-") + model);
        for (const Change& c : changes) {
            std::vector<std::string> set = {"set"};
            set.insert(set.end(), c.saved.begin(), c.saved.end());
            Ok(model, set);
        }
        Ok(model, {"session", "save", file});
        // professional is cleared here and flags is set to 0 again in the loop below, so the saved
        // value 3 can only come back from the load.
        Ok(model, {"clear", "flags", "professional"});
        for (const Change& c : changes) {
            std::vector<std::string> set = {"set"};
            set.insert(set.end(), c.changed.begin(), c.changed.end());
            Ok(model, set);
        }
        Ok(model, {"session", "load", file});
        // Every path must hold its saved raw number after the load.
        for (const Change& c : changes) EXPECT_EQ(State(model, c.path), c.value) << c.path;
        // The load stored the names and gangs in flash as a close would.
        EXPECT_EQ(Ok(model, {"session", "diff", "flash", file}), "no differences\n");
    }
}

// diff names only the changed fields, in words and raw numbers; show must contain the given lines,
// and its JSON form is read through the same path lookup.
TEST_F(SessionE2eTest, ShowAndDiffInWords) {
    const std::string before = File("before.CB8session"), after = File("after.CB8session");
    Ok("cb8", {"set", "monitor-gain", "0", "3", "0"});
    Ok("cb8", {"session", "save", before});
    Ok("cb8", {"set", "monitor-gain", "0", "3", "-6dB"});
    // Mute is set off and then on, so bus 9 ends muted in the after file whatever its state was
    // before these two commands.
    Ok("cb8", {"set", "bus-mute", "9", "off"});
    Ok("cb8", {"set", "bus-mute", "9", "on"});
    Ok("cb8", {"session", "save", after});

    EXPECT_EQ(Ok("cb8", {"session", "diff", before, after}),
              "input 0 bus 3 gain: 0 (-infdB) -> 8408526 (-6.0dB)\n"
              "bus 9 mute: off -> on\n");
    const std::string shown = Ok("cb8", {"session", "show", after});
    // Each line is searched for anywhere in the output, so their order and the other lines of show
    // are not checked.
    for (const char* line : {"model: CoralBeam8\n",
                             "input 0 bus 3: gain 8408526 (-6.0dB), pan 0 (left), solo off, mute off\n",
                             "bus 9: \"OUT D2\", gain 16777216 (0.0dB), mute on, nominal +4 (0)\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\nin:\n" << shown;
    const std::string json = Ok("cb8", {"session", "show", "--json", after});
    const std::optional<testjson::Value> document = testjson::Parse(json);
    ASSERT_TRUE(document) << json;
    EXPECT_EQ(document->Find("model")->text, "CoralBeam8");
    // The session JSON names a send inputs.N.sends.M, where the simulator state uses
    // inputs.N.monitor.M.
    EXPECT_EQ(testjson::IntAt(json, "inputs.0.sends.3.gain"), 8408526);
    EXPECT_EQ(testjson::IntAt(json, "busses.9.mute"), 1);
    EXPECT_EQ(document->Find("inputs.9.name")->text, "IN D2");
}

// flash stands as an operand of save, load and diff where a file path would go, and must compare
// equal to a file saved from the device after the load.
TEST_F(SessionE2eTest, TheFlashSessionStandsForAFile) {
    Ok("cb12", {"set", "pipe-gain", "3", "-12dB"});
    Ok("cb12", {"session", "save", "flash"});
    Ok("cb12", {"set", "pipe-gain", "3", "0"});
    Ok("cb12", {"session", "load", "flash"});
    // -12dB saved to flash reads back as 4214246 after the load, so the set to 0 in between was
    // undone.
    EXPECT_EQ(State("cb12", "pipes.3.gain"), 4214246);
    const std::string file = File("from-flash.CB12session");
    Ok("cb12", {"session", "save", file});
    EXPECT_EQ(Ok("cb12", {"session", "diff", file, "flash"}), "no differences\n");
}

// Refused with the console's reasons, exit code 1, and nothing sent.
TEST_F(SessionE2eTest, RefusalsSayWhy) {
    // The cb12 session is a valid file of the other model, which the cb8 interface must refuse.
    const std::string cb12 = File("other.CB12session"), good = File("good.CB8session");
    Ok("cb12", {"session", "save", cb12});
    Ok("cb8", {"session", "save", good});
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A saved session file is 8192 bytes; the damaged and short cases below are derived from it.
    ASSERT_EQ(bytes.size(), 8192u);
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    };
    std::string damaged = bytes;
    // Flipping one bit inside the file must break its CRC.
    damaged[700] = char(damaged[700] ^ 4);
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Each case must exit 1 with its reason on stderr; a file cut to 100 bytes gets the same CRC
    // message as a damaged one, and show checks the CRC as load does.
    const Case cases[] = {
        {{"session", "load", cb12}, "is a session of 'CoralBeam12', not of this CoralBeam8"},
        {{"session", "load", write("damaged", damaged)}, "Bad program CRC, program not loaded!"},
        {{"session", "load", write("short", bytes.substr(0, 100))}, "Bad program CRC, program not loaded!"},
        {{"session", "show", write("damaged", damaged)}, "Bad program CRC, program not loaded!"},
        {{"session", "diff", good, cb12}, "only sessions of one model compare"},
        {{"session", "load", File("missing")}, "cannot open"},
    };
    // State taken before the refused commands and compared after them shows that none of them
    // changed the interface.
    const std::string state = sim->State(NameOf(sim->EndpointOf("cb8")));
    for (const Case& c : cases) {
        const testproc::Result r = On("cb8", c.args);
        EXPECT_EQ(r.exitCode, 1) << Describe(r);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << Describe(r);
    }
    EXPECT_EQ(sim->State(NameOf(sim->EndpointOf("cb8"))), state);
}

}  // namespace
}  // namespace e2e
