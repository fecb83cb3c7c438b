// coralctl's commands run against two simulated interfaces in this process:
// what each command sends, what it prints, and how it fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tools/coralctl/commands.h"

namespace coralctl {
namespace {

// The exit code plus everything coralctl wrote to each stream.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// gtest builds a new fixture for each test, so every test starts with fresh simulated interfaces.
class CoralctlTest : public testing::Test {
protected:
    // Enumerated cb8 then cb12, so the list (newest first) has cb12 at 0.
    coralsim::Interface cb8{coralsim::Model::CB8, "cb8-1"};
    // The list puts cb12 at index 0, so commands without -d act on cb12.
    coralsim::Interface cb12{coralsim::Model::CB12, "cb12-1"};
    driver::InProcessLink link{{&cb8, &cb12}};

    // Runs coralctl in this process against the fixture's link, with string streams standing in
    // for stdout and stderr.
    Outcome Run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = coralctl::Run(args, link, out, err);
        return {code, out.str(), err.str()};
    }

    // A second, independent view of the hardware to check what arrived.
    int32_t Read(int index, const std::function<bool(CVelk1394&, int32_t&)>& get) {
        // A new list on each call sees the interfaces as they are plugged now, independently of
        // coralctl's own list.
        CVelk1394List list(link);
        CVelk1394* device = list.GetDevice(index);
        EXPECT_NE(device, nullptr);
        // INT32_MIN is not an expected value in any table, so a missing device or a failed read
        // can never match.
        if (!device) return INT32_MIN;
        device->Open();
        int32_t value = INT32_MIN;
        EXPECT_TRUE(get(*device, value));
        return value;
    }
};

// A trailing newline adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(CoralctlTest, ListShowsTheInterfacesNewestFirst) {
    const Outcome r = Run({"list"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    // Each line holds the list index, model name, model code, link path and both firmware
    // versions.
    EXPECT_EQ(lines[0], "0  CoralBeam12  0xCB12  inproc:cb12-1  firmware 1.02.0 1.02.0");
    EXPECT_EQ(lines[1], "1  CoralBeam8  0xCB8  inproc:cb8-1  firmware 1.02.0 1.02.0");
}

TEST_F(CoralctlTest, CapsAndInfoOfTheChosenInterface) {
    const Outcome cb12caps = Run({"caps"});
    ASSERT_EQ(cb12caps.code, 0) << cb12caps.err;
    EXPECT_NE(cb12caps.out.find("model-name: CoralBeam12\n"), std::string::npos);
    EXPECT_NE(cb12caps.out.find("model-code: 0xCB12\n"), std::string::npos);
    EXPECT_NE(cb12caps.out.find("input-meters: 12\n"), std::string::npos);
    EXPECT_NE(cb12caps.out.find("meter-reply-bytes: 160\n"), std::string::npos);
    EXPECT_NE(cb12caps.out.find("firmware-version: 1.02.0\n"), std::string::npos);
    // -d 1 picks cb8, the second entry of the list.
    const Outcome cb8caps = Run({"-d", "1", "caps"});
    ASSERT_EQ(cb8caps.code, 0) << cb8caps.err;
    EXPECT_NE(cb8caps.out.find("model-name: CoralBeam8\n"), std::string::npos);
    EXPECT_NE(cb8caps.out.find("meter-reply-bytes: 144\n"), std::string::npos);
    const Outcome info = Run({"info"});
    ASSERT_EQ(info.code, 0) << info.err;
    // `info` without -d reads the default device, cb12.
    EXPECT_NE(info.out.find("min-buffer-size: 64\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("buffer-size: 256\n"), std::string::npos) << info.out;
}

struct SetGetCase {
    std::vector<std::string> set;
    std::vector<std::string> get;
    const char* printed;
    // Reads the value back through the device object, not through coralctl.
    std::function<bool(CVelk1394&, int32_t&)> check;
    // The raw value the hardware holds, as opposed to the printed text.
    int32_t expected;
};

TEST_F(CoralctlTest, SetReachesTheHardwareAndGetReadsItBack) {
    using D = CVelk1394;
    // Both 8408526 and 8388608 print as -6.0dB, which is why the raw number is printed beside the
    // dB figure. With --db (accepted before the command or after its arguments), -20 is stored as
    // 1677721. Nominal -10 is stored as 2 for an input but -2 for an output, and Word is clock
    // source 2.
    const SetGetCase cases[] = {
        {{"set", "monitor-gain", "1", "0", "-6dB"}, {"get", "monitor-gain", "1", "0"}, "8408526 (-6.0dB)",
         [](D& d, int32_t& v) { return d.GetMonitorGain(1, 0, v); }, 8408526},
        {{"--db", "set", "monitor-gain", "3", "2", "-20"}, {"get", "monitor-gain", "3", "2", "--db"},
         "-20.0dB", [](D& d, int32_t& v) { return d.GetMonitorGain(3, 2, v); }, 1677721},
        {{"set", "monitor-mute", "2", "5", "on"}, {"get", "monitor-mute", "2", "5"}, "on",
         [](D& d, int32_t& v) { return d.GetMonitorMute(2, 5, v); }, 1},
        {{"set", "monitor-solo", "4", "1", "yes"}, {"get", "monitor-solo", "4", "1"}, "on",
         [](D& d, int32_t& v) { return d.GetMonitorSolo(4, 1, v); }, 1},
        {{"set", "monitor-pan", "0", "3", "40"}, {"get", "monitor-pan", "0", "3"}, "40",
         [](D& d, int32_t& v) { return d.GetMonitorPan(0, 3, v); }, 40},
        {{"set", "pipe-gain", "3", "-20dB"}, {"get", "pipe-gain", "3"}, "1677721 (-20.0dB)",
         [](D& d, int32_t& v) { return d.GetPipeOutGain(3, v); }, 1677721},
        {{"set", "pipe-mute", "6", "on"}, {"get", "pipe-mute", "6"}, "on",
         [](D& d, int32_t& v) { return d.GetPipeOutMute(6, v); }, 1},
        {{"set", "bus-gain", "2", "8388608"}, {"get", "bus-gain", "2"}, "8388608 (-6.0dB)",
         [](D& d, int32_t& v) { return d.GetBusOutGain(2, v); }, 8388608},
        {{"set", "bus-mute", "7", "on"}, {"get", "bus-mute", "7"}, "on",
         [](D& d, int32_t& v) { return d.GetBusOutMute(7, v); }, 1},
        {{"set", "input-nominal", "5", "-10"}, {"get", "input-nominal", "5"}, "-10 (2)",
         [](D& d, int32_t& v) { return d.GetInputNominal(5, v); }, 2},
        {{"set", "output-nominal", "9", "-10"}, {"get", "output-nominal", "9"}, "-10 (-2)",
         [](D& d, int32_t& v) { return d.GetOutputNominal(9, v); }, -2},
        {{"set", "clock", "Word", "96000"}, {"get", "clock"}, "Word 96000",
         [](D& d, int32_t& v) { int32_t rate; return d.GetClock(v, rate); }, 2},
        {{"set", "clock", "-1", "44100"}, {"get", "clock"}, "Word 44100",
         [](D& d, int32_t& v) { int32_t source; return d.GetClock(source, v); }, 44100},
        {{"set", "flags", "professional"}, {"get", "flags"}, "0x00000002 professional",
         [](D& d, int32_t& v) { return d.GetFlags(v); }, 2},
        {{"set", "flags", "applied"}, {"get", "flags"}, "0x00000003 applied professional",
         [](D& d, int32_t& v) { return d.GetFlags(v); }, 3},
        {{"clear", "flags", "0x2"}, {"get", "flags"}, "0x00000001 applied",
         [](D& d, int32_t& v) { return d.GetFlags(v); }, 1},
    };
    // The table runs in order on one interface: the clock and flag rows build on each other.
    for (const SetGetCase& c : cases) {
        // Names the failing row in each assertion message.
        SCOPED_TRACE(testing::PrintToString(c.set));
        const Outcome set = Run(c.set);
        ASSERT_EQ(set.code, 0) << set.err;
        // A successful set prints nothing.
        EXPECT_EQ(set.out, "");
        const Outcome get = Run(c.get);
        ASSERT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, std::string(c.printed) + "\n");
        // Checks cb12, index 0, through a separate device object rather than through coralctl's
        // output.
        EXPECT_EQ(Read(0, c.check), c.expected);
    }
}

TEST_F(CoralctlTest, BufferSizeIsSetAndReadBack) {
    const Outcome set = Run({"set", "buffer-size", "512"});
    ASSERT_EQ(set.code, 0) << set.err;
    const Outcome get = Run({"get", "buffer-size"});
    ASSERT_EQ(get.code, 0) << get.err;
    // The leading newline makes the match a whole line, so "min-buffer-size" or "max-buffer-size"
    // cannot satisfy it.
    EXPECT_NE(get.out.find("\nbuffer-size: 512\n"), std::string::npos) << get.out;
}

struct ErrorCase {
    std::vector<std::string> args;
    int code;
    const char* message;  // expected in the error output
};

TEST_F(CoralctlTest, BadRequestsFailWithAClearMessage) {
    // kExitUsage marks errors in the arguments themselves. kExitFailure marks cases where the
    // request reached or chose a device that could not serve it: index 2 of two interfaces, input
    // 99, bus 40, and a source cb12 lacks. Each message is matched as a substring of the error
    // output.
    const ErrorCase cases[] = {
        {{}, kExitUsage, "Usage: coralctl"},
        {{"bogus"}, kExitUsage, "unknown command 'bogus'"},
        {{"-d"}, kExitUsage, "-d needs an interface index"},
        {{"-d", "x", "list"}, kExitUsage, "not an index"},
        {{"-d", "2", "caps"}, kExitFailure, "no interface at index 2: found 2"},
        {{"list", "extra"}, kExitUsage, "no arguments expected"},
        {{"get"}, kExitUsage, "which setting?"},
        {{"get", "volume"}, kExitUsage, "no setting 'volume' for get"},
        {{"clear", "clock"}, kExitUsage, "no setting 'clock' for clear"},
        {{"get", "monitor-gain", "0"}, kExitUsage, "usage: coralctl get monitor-gain INPUT BUS"},
        {{"get", "monitor-gain", "x", "0"}, kExitUsage, "not an index (0 or more): 'x'"},
        {{"set", "monitor-gain", "0", "0", "loud"}, kExitUsage, "'loud'"},
        {{"set", "monitor-pan", "0", "0", "300"}, kExitUsage, "not a pan position"},
        {{"set", "clock", "Word", "12345"}, kExitUsage, "not a sample rate"},
        {{"set", "clock", "Word"}, kExitUsage, "usage: coralctl set clock SOURCE RATE"},
        {{"set", "flags", "loud"}, kExitUsage, "not a flag mask"},
        {{"set", "buffer-size", "100"}, kExitUsage, "multiple of 32 from 64 to 2048"},
        {{"set", "buffer-size", "4096"}, kExitUsage, "multiple of 32 from 64 to 2048"},
        {{"get", "monitor-gain", "99", "0"}, kExitFailure,
         "get monitor-gain 99 0: request failed"},
        {{"set", "bus-mute", "40", "on"}, kExitFailure, "set bus-mute 40 on: request failed"},
        {{"set", "clock", "MTC", "48000"}, kExitFailure,
         "MTC is not a clock source of this interface (it has Internal 1394 Word ADAT)"},
        {{"meters", "--count", "0"}, kExitUsage, "--count needs"},
        {{"flash"}, kExitUsage, "read, erase or write?"},
        {{"flash", "burn"}, kExitUsage, "unknown flash command 'burn'"},
        {{"flash", "read", "0x2", "1"}, kExitUsage, "not a multiple of 4"},
        {{"flash", "read", "0x1FFFFC", "2"}, kExitUsage, "beyond the end of the flash"},
        {{"flash", "erase", "0x12000"}, kExitUsage, "sector starts at 0x10000"},
        {{"flash", "write", "0x20000"}, kExitUsage, "wrong number of arguments"},
        {{"flash", "write", "0x20000", "xyz"}, kExitUsage, "not a hexadecimal 32-bit word"},
        {{"flash", "write", "0x20000", "--file", "/nonexistent/words.bin"}, kExitUsage,
         "cannot open '/nonexistent/words.bin'"},
    };
    for (const ErrorCase& c : cases) {
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos)
            << testing::PrintToString(c.args) << " said: " << r.err;
        // A failing command prints nothing on the standard output.
        EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
    }
}

// Runs `arm` when coralctl opens an interface for its request, after the
// device list was built, so an injected fault hits the request itself.
class ArmedLink : public driver::Link {
public:
    ArmedLink(driver::Link& inner, std::function<void()> arm) : inner(inner), arm(std::move(arm)) {}
    std::unique_ptr<driver::InterfaceSet> Enumerate() override { return inner.Enumerate(); }
    std::unique_ptr<driver::Handle> Open(const std::string& path) override {
        // The count is per path, so `arm` runs once for each path that is opened a second time,
        // just before the inner link opens it.
        if (++opens[path] == 2 && arm) arm();
        return inner.Open(path);
    }

private:
    driver::Link& inner;
    std::function<void()> arm;
    std::map<std::string, int> opens;
};

struct FaultCase {
    std::function<void(coralsim::Interface&)> inject;
    int code;
    const char* message;
};

TEST_F(CoralctlTest, TransportFaultsAreRetriedOrReported) {
    using coralsim::BusyKind;
    // The table pins the retry limit: 3 driver-busy replies or 9 result-busy replies are retried
    // to success, while 10 result-busy replies or one injected failure end the request.
    const FaultCase cases[] = {
        {[](coralsim::Interface& i) { i.InjectBusy(3, BusyKind::Driver); }, kExitOk, ""},
        {[](coralsim::Interface& i) { i.InjectBusy(9, BusyKind::Result); }, kExitOk, ""},
        {[](coralsim::Interface& i) { i.InjectBusy(10, BusyKind::Result); }, kExitFailure,
         "get bus-gain 0: request failed"},
        {[](coralsim::Interface& i) { i.InjectFailures(1); }, kExitFailure,
         "get bus-gain 0: request failed"},
    };
    for (const FaultCase& c : cases) {
        // A new ArmedLink per case restarts the open counts, and faults go into cb12, the default
        // device.
        ArmedLink armed(link, [&] { c.inject(cb12); });
        std::ostringstream out, err;
        EXPECT_EQ(coralctl::Run({"get", "bus-gain", "0"}, armed, out, err), c.code) << err.str();
        // For the passing cases the message is empty, which find always locates, so only the exit
        // code counts there.
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST_F(CoralctlTest, NoInterfaceOrAnUnpluggedOneIsReported) {
    driver::InProcessLink empty{{}};
    std::ostringstream out, err;
    for (const char* command : {"list", "caps", "meters"}) {
        // Only the error stream is reset between commands; the output stream is not checked here.
        err.str("");
        EXPECT_EQ(coralctl::Run({command}, empty, out, err), kExitFailure) << command;
        EXPECT_EQ(err.str(), "coralctl: no CoralBeam interface found\n") << command;
    }
    // After the unplug only cb8 remains and moves to index 0, so -d 1 must fail.
    cb12.Unplug();
    const Outcome list = Run({"list"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(Lines(list.out).size(), 1u);
    EXPECT_NE(list.out.find("0  CoralBeam8"), std::string::npos);
    EXPECT_EQ(Run({"-d", "1", "info"}).code, kExitFailure);
}

TEST_F(CoralctlTest, MetersShowEveryBusAndInput) {
    const Outcome once = Run({"meters"});
    ASSERT_EQ(once.code, 0) << once.err;
    const auto lines = Lines(once.out);
    // One status line, then 12 bus lines and 12 input lines for cb12: 25 lines per frame.
    ASSERT_EQ(lines.size(), 1u + 12 + 12);
    EXPECT_EQ(lines[0].rfind("status 0x", 0), 0u);
    EXPECT_EQ(lines[1].rfind("bus  0 ", 0), 0u);
    EXPECT_EQ(lines[13].rfind("in   0 ", 0), 0u);
    // Watching redraws in place: the second frame moves up over the first.
    const Outcome watched = Run({"meters", "--watch", "--count", "2"});
    ASSERT_EQ(watched.code, 0) << watched.err;
    // ESC [25F moves the cursor up 25 lines, the height of one frame, before the second frame is
    // drawn.
    EXPECT_NE(watched.out.find("\033[25F"), std::string::npos);
    // Two frames of 25 lines each; the escape sequence adds no line of its own.
    EXPECT_EQ(Lines(watched.out).size(), 2u * 25);
}

class FlashTest : public CoralctlTest {
protected:
    // The process id keeps concurrent test processes from sharing the file. The destructor also
    // runs after a failed ASSERT, and removing a file that was never made only returns false.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("coralctl-words-" + std::to_string(getpid()));
    ~FlashTest() override { std::filesystem::remove(file); }
};

TEST_F(FlashTest, WriteFromAFileReadBackAndErase) {
    constexpr uint32_t kAddress = 0x20000, kCount = 70;  // more than one 64-word block
    {
        std::ofstream out(file, std::ios::binary);
        for (uint32_t i = 0; i < kCount; ++i) {
            const uint32_t word = 0x12340000 + i;
            // Written lowest byte first, whatever the host's byte order.
            const char bytes[4] = {char(word), char(word >> 8), char(word >> 16), char(word >> 24)};
            out.write(bytes, 4);
        }
    }
    // Erasing first lets the test check that the word after the written ones stays kErasedWord.
    ASSERT_EQ(Run({"flash", "erase", "0x20000"}).code, 0);
    const Outcome write = Run({"flash", "write", "0x20000", "--file", file.string()});
    ASSERT_EQ(write.code, 0) << write.err;
    // FlashWord reads the simulator directly, independently of coralctl.
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(cb12.FlashWord(kAddress + i * 4), 0x12340000 + i) << i;
    EXPECT_EQ(cb12.FlashWord(kAddress + kCount * 4), wire::kErasedWord);

    const Outcome read = Run({"flash", "read", "0x20000", "70"});
    ASSERT_EQ(read.code, 0) << read.err;
    const auto lines = Lines(read.out);
    ASSERT_EQ(lines.size(), 9u);  // eight lines of the first block, one of the next six words
    EXPECT_EQ(lines[0].rfind("0x00020000: 12340000 12340001", 0), 0u);
    // Eight words per line: the first 64 words take 8 lines, and the last 6 start at 0x20000 +
    // 64*4 = 0x20100 with words 0x40 to 0x45.
    EXPECT_EQ(lines[8], "0x00020100: 12340040 12340041 12340042 12340043 12340044 12340045");

    ASSERT_EQ(Run({"flash", "erase", "0x20000"}).code, 0);
    // Erased words read back as ffffffff.
    EXPECT_EQ(Run({"flash", "read", "0x20000", "2"}).out, "0x00020000: ffffffff ffffffff\n");
}

TEST_F(FlashTest, WriteWordsFromTheCommandLineAndRefuseAnOddFile) {
    ASSERT_EQ(Run({"flash", "erase", "0x30000"}).code, 0);
    // Words given on the command line land at consecutive addresses: 0x30004, then 0x30008.
    const Outcome write = Run({"flash", "write", "0x30004", "0xdeadbeef", "1"});
    ASSERT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(cb12.FlashWord(0x30004), 0xDEADBEEFu);
    EXPECT_EQ(cb12.FlashWord(0x30008), 1u);
    // Five bytes: not a whole number of 4-byte words.
    std::ofstream(file, std::ios::binary) << "abcde";
    const Outcome odd = Run({"flash", "write", "0x30000", "--file", file.string()});
    EXPECT_EQ(odd.code, kExitUsage);
    EXPECT_NE(odd.err.find("5 bytes, not a whole number of 32-bit words"), std::string::npos) << odd.err;
    // One word more than the flash holds; this is refused as a usage error before anything is
    // written.
    std::filesystem::resize_file(file, wire::kFlashBytes + 4);
    const Outcome huge = Run({"flash", "write", "0x0", "--file", file.string()});
    EXPECT_EQ(huge.code, kExitUsage);
    EXPECT_NE(huge.err.find("larger than the flash"), std::string::npos) << huge.err;
}

TEST_F(FlashTest, WritesWaitForTheFlashToBecomeReady) {
    // Each flash operation now takes 250 ms, so a write that did not wait for ready would fail or
    // be lost.
    cb12.SetFlashDelay(std::chrono::milliseconds(250));
    ASSERT_EQ(Run({"flash", "erase", "0x40000"}).code, 0);
    // Words are read as hexadecimal without a prefix: "a" is 0xA at 0x40000, and "b" is 0xB at
    // 0x40004.
    const Outcome write = Run({"flash", "write", "0x40000", "a", "b"});
    ASSERT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(cb12.FlashWord(0x40004), 0xBu);
}

TEST_F(CoralctlTest, HelpDescribesEachCommand) {
    const Outcome all = Run({"--help"});
    ASSERT_EQ(all.code, 0);
    // The full help must contain every command's synopsis.
    for (const Command& c : Commands()) EXPECT_NE(all.out.find(c.synopsis), std::string::npos) << c.name;
    const Outcome one = Run({"set", "monitor-pan", "--help"});
    ASSERT_EQ(one.code, 0);
    EXPECT_NE(one.out.find("monitor-pan  get: INPUT BUS  set: INPUT BUS PAN"), std::string::npos) << one.out;
    // Help for one setting leaves out the others.
    EXPECT_EQ(one.out.find("pipe-gain"), std::string::npos) << "only the setting asked about";
    const Outcome flash = Run({"help", "flash", "erase"});
    ASSERT_EQ(flash.code, 0);
    EXPECT_NE(flash.out.find("flash erase ADDR"), std::string::npos);
    // The detailed, indented form of "flash read" appears only when that command is asked about.
    EXPECT_EQ(flash.out.find("flash read ADDR COUNT\n    "), std::string::npos);
}

}  // namespace
}  // namespace coralctl
