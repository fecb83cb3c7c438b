// The simulator's server through real sockets: the interfaces in order,
// the control commands, and clients that misbehave.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <sstream>

#include "daemon_support.h"

namespace {

using coralsim::Model;
using simtest::Client;
using simtest::RunningServer;
namespace op = wire::op;
namespace sp = driver::sockproto;
using coralsim::daemon::kControlOk;
using coralsim::daemon::kControlRefused;
using coralsim::daemon::kControlUsage;

// getline splits on newlines, so a trailing newline adds no empty line and a last line without one
// is still kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SimDaemonTest : public ::testing::Test {
protected:
    simtest::TempDir root;
};

// Names are a two-digit position followed by the model, so repeated models stay distinct. For
// example, CB12, CB8, CB8 become 01-cb12, 02-cb8 and 03-cb8. The list shows name, model, plug
// state and endpoint path.
TEST_F(SimDaemonTest, InterfacesAreNamedAndListedInModelOrder) {
    RunningServer sim(root.Path(), {Model::CB12, Model::CB8, Model::CB8});
    const auto reply = sim.Ctl({"list"});
    ASSERT_EQ(reply.status, kControlOk);
    const auto lines = SplitLines(reply.text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "01-cb12 cb12 plugged " + sim.Endpoint("01-cb12"));
    EXPECT_EQ(lines[1], "02-cb8 cb8 plugged " + sim.Endpoint("02-cb8"));
    EXPECT_EQ(lines[2], "03-cb8 cb8 plugged " + sim.Endpoint("03-cb8"));
    // A client enumerates them in the same order.
    EXPECT_EQ(sp::ListEndpoints(sim.dir),
              (std::vector<std::string>{sim.Endpoint("01-cb12"), sim.Endpoint("02-cb8"),
                                        sim.Endpoint("03-cb8")}));
}

// Setting a pan of 99 on 02-cb12 must show in that interface's state and not in 01-cb8's, so the
// request reaches only the interface it was sent to.
TEST_F(SimDaemonTest, ARequestOverTheSocketReachesTheInterface) {
    RunningServer sim(root.Path(), {Model::CB8, Model::CB12});
    Client client(sim.Endpoint("02-cb12"));
    ASSERT_TRUE(client.Connected());
    std::vector<uint8_t> block;
    bool ok = false;
    ASSERT_EQ(client.Send(op::kGetHardwareCaps, {}, block, ok), sp::ExchangeResult::Done);
    ASSERT_TRUE(ok);
    // The model name is read as a NUL-terminated string at the name field inside the caps reply.
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + wire::kCapsReplyOffset +
                                               wire::caps::kModelName),
                 "CoralBeam12");
    ASSERT_EQ(client.Send(op::kSetMonitorPan, {3, 4, 99}, block, ok), sp::ExchangeResult::Done);
    EXPECT_TRUE(ok);
    EXPECT_NE(sim.Ctl({"state", "02-cb12"}).text.find("\"pan\":99"), std::string::npos);
    EXPECT_EQ(sim.Ctl({"state", "01-cb8"}).text.find("\"pan\":99"), std::string::npos);
}

// The third header field is the output length, the same slot RequestBytes fills from op.out.
// Declaring one past kSocketMaxLength must close the bad connection without a reply, while a
// second connection to the same interface keeps working.
TEST_F(SimDaemonTest, ALengthOverTheLimitClosesThatConnectionOnly) {
    RunningServer sim(root.Path(), {Model::CB8});
    Client bad(sim.Endpoint("01-cb8"));
    Client good(sim.Endpoint("01-cb8"));
    uint8_t header[wire::kSocketRequestHeader];
    sp::EncodeRequestHeader({wire::kCommandCode, 28, wire::kSocketMaxLength + 1}, header);
    ASSERT_TRUE(sp::WriteFull(bad.Fd(), header, sizeof header));
    uint8_t byte;
    EXPECT_FALSE(sp::ReadFull(bad.Fd(), &byte, 1));  // closed without a reply
    std::vector<uint8_t> block;
    bool ok = false;
    EXPECT_EQ(good.Send(op::kGetFlags, {}, block, ok), sp::ExchangeResult::Done);
    EXPECT_TRUE(ok);
}

TEST_F(SimDaemonTest, AClientStuckOrDeadMidRequestHoldsUpNobody) {
    RunningServer sim(root.Path(), {Model::CB8});
    Client stuck(sim.Endpoint("01-cb8"));
    // Only these six bytes are sent, and the rest of the request never follows.
    uint8_t partial[6] = {0x04, 0x20, 0x1D, 0x00, 28, 0};
    ASSERT_TRUE(sp::WriteFull(stuck.Fd(), partial, sizeof partial));
    {
        // This client closes at the end of the block with its request still unfinished.
        Client dies(sim.Endpoint("01-cb8"));
        ASSERT_TRUE(sp::WriteFull(dies.Fd(), partial, sizeof partial));
    }
    Client other(sim.Endpoint("01-cb8"));
    std::vector<uint8_t> block;
    bool ok = false;
    EXPECT_EQ(other.Send(op::kGetHardwareCaps, {}, block, ok), sp::ExchangeResult::Done);
    EXPECT_TRUE(ok);
    // The control socket must answer too, not just the interface sockets.
    EXPECT_EQ(sim.Ctl({"list"}).status, kControlOk);
}

TEST_F(SimDaemonTest, UnplugDropsConnectionsAndRefusesNewOnesUntilReplug) {
    RunningServer sim(root.Path(), {Model::CB8});
    Client before(sim.Endpoint("01-cb8"));
    std::vector<uint8_t> block;
    bool ok = false;
    ASSERT_EQ(before.Send(op::kSetBusOutGain, {2, 777}, block, ok), sp::ExchangeResult::Done);
    ASSERT_EQ(sim.Ctl({"unplug", "01-cb8"}).status, kControlOk);
    // The connection opened before unplug is dropped, so the next exchange reports ConnectionLost
    // rather than a failed operation.
    EXPECT_EQ(before.Send(op::kGetFlags, {}, block, ok), sp::ExchangeResult::ConnectionLost);
    // A temporary Client is built and checked for a failed connect in one expression.
    EXPECT_FALSE(Client(sim.Endpoint("01-cb8")).Connected());
    // Still listed, as an absent interface is, but it cannot be opened.
    EXPECT_EQ(sp::ListEndpoints(sim.dir).size(), 1u);
    EXPECT_NE(sim.Ctl({"list"}).text.find("01-cb8 cb8 unplugged"), std::string::npos);
    ASSERT_EQ(sim.Ctl({"replug", "01-cb8"}).status, kControlOk);
    Client after(sim.Endpoint("01-cb8"));
    ASSERT_TRUE(after.Connected());
    ASSERT_EQ(after.Send(op::kGetBusOutGain, {2}, block, ok), sp::ExchangeResult::Done);
    EXPECT_TRUE(ok);
    // The gain of 777 set before the unplug is still returned after the replug.
    EXPECT_EQ(wire::GetWord(block.data(), wire::kWordParam2), 777u);
}

// The cases run in order on one interface, and each checks state right after its own command, so
// later cases run on the effects of earlier ones; for example, the replug case ends the interface
// plugged again.
TEST_F(SimDaemonTest, ControlCommandsChangeTheStateTheyName) {
    RunningServer sim(root.Path(), {Model::CB8});
    const struct {
        std::vector<std::string> words;
        const char* stateShows;
    } cases[] = {
        {{"busy", "01-cb8", "3", "result"}, "\"busy\":3,\"busyKind\":\"result\""},
        {{"busy", "01-cb8", "0", "driver"}, "\"busy\":0,\"busyKind\":\"driver\""},
        {{"fail", "01-cb8", "2"}, "\"fail\":2"},
        {{"fail", "01-cb8", "0"}, "\"fail\":0"},
        {{"flash-delay", "01-cb8", "150"}, "\"flashDelayMs\":150"},
        {{"clock-present", "01-cb8", "0x5"}, "\"present\":5"},
        {{"signal", "01-cb8", "7", "-9.5"}, "\"signalDb\":-9.5"},
        {{"signal", "01-cb8", "0", "off"}, "\"nominal\":0,\"signalDb\":null"},
        {{"pipe-signal", "01-cb8", "9", "-3"}, "\"signalDb\":-3}]"},
        {{"unplug", "01-cb8"}, "\"plugged\":false"},
        {{"replug", "01-cb8"}, "\"plugged\":true"},
    };
    for (const auto& c : cases) {
        // The label is the command plus its third word, or the command twice for two-word cases: 2
        // % 2 is 0, so unplug reads "unplug unplug", while 2 % 4 is 2, so busy reads "busy 3".
        SCOPED_TRACE(c.words[0] + " " + c.words[2 % c.words.size()]);
        const auto reply = sim.Ctl(c.words);
        ASSERT_EQ(reply.status, kControlOk) << reply.text;
        const std::string state = sim.Ctl({"state", "01-cb8"}).text;
        EXPECT_NE(state.find(c.stateShows), std::string::npos) << state;
    }
}

TEST_F(SimDaemonTest, PowerCycleRestoresThePowerOnMixer) {
    RunningServer sim(root.Path(), {Model::CB8});
    Client client(sim.Endpoint("01-cb8"));
    std::vector<uint8_t> block;
    bool ok = false;
    ASSERT_EQ(client.Send(op::kSetMonitorPan, {0, 0, 99}, block, ok), sp::ExchangeResult::Done);
    ASSERT_EQ(sim.Ctl({"power-cycle", "01-cb8"}).status, kControlOk);
    // After the power cycle the pan of 99 set before it must be gone from the state.
    EXPECT_EQ(sim.Ctl({"state", "01-cb8"}).text.find("\"pan\":99"), std::string::npos);
}

// Words are printed as eight lowercase hex digits, eight to a line, with a short final line. For
// example, 9 words give one line of 8 and one of 1.
TEST_F(SimDaemonTest, FlashReadShowsWordsInHex) {
    RunningServer sim(root.Path(), {Model::CB12});
    const auto reply = sim.Ctl({"flash-read", "01-cb12", "0x13FFF8", "2"});
    ASSERT_EQ(reply.status, kControlOk);
    EXPECT_EQ(reply.text, "01020000 c0da0001\n");
    const std::string region = sim.Ctl({"flash-read", "01-cb12", "0xC0000", "65536"}).text;
    // 65536 words at eight per line give 8192 lines.
    EXPECT_EQ(std::count(region.begin(), region.end(), '\n'), 65536 / 8);
    // The last 18 characters are two 8-digit words, a space and a newline, and they must match the
    // two words read first.
    EXPECT_EQ(region.substr(region.size() - 18), "01020000 c0da0001\n");
    const auto erased = sim.Ctl({"flash-read", "01-cb12", "57344", "9"});
    EXPECT_EQ(erased.text,
              "ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff\nffffffff\n");
}

// Malformed arguments give kControlUsage, while well-formed commands naming something absent (an
// interface, an input, a trace file's directory) give kControlRefused. The reason text is matched
// as a substring.
TEST_F(SimDaemonTest, BadCommandsAreRefusedWithAReason) {
    RunningServer sim(root.Path(), {Model::CB8});
    const struct {
        std::vector<std::string> words;
        int status;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, kControlUsage, "unknown command"},
        {{"state", "02-cb8"}, kControlRefused, "no interface named \"02-cb8\" (have: 01-cb8)"},
        {{"state"}, kControlUsage, "usage: coralsim ctl state NAME"},
        {{"busy", "01-cb8", "3"}, kControlUsage, "usage:"},
        {{"busy", "01-cb8", "3", "sometimes"}, kControlUsage, "driver or result"},
        {{"fail", "01-cb8", "many"}, kControlUsage, "bad count"},
        {{"flash-delay", "01-cb8", "-1"}, kControlUsage, "bad delay"},
        {{"clock-present", "01-cb8", "0x40"}, kControlUsage, "bad clock mask"},
        {{"signal", "01-cb8", "10", "-6"}, kControlRefused, "has no input 10"},
        {{"signal", "01-cb8", "1", "loud"}, kControlUsage, "bad level"},
        {{"flash-read", "01-cb8", "0x2", "1"}, kControlUsage, "bad word address"},
        {{"flash-read", "01-cb8", "0x200000", "1"}, kControlUsage, "bad word address"},
        {{"flash-read", "01-cb8", "0x1FFFFC", "2"}, kControlUsage, "bad word count"},
        {{"flash-read", "01-cb8", "0", "65537"}, kControlUsage, "bad word count"},
        {{"trace", "01-cb8", (root.Path() / "missing" / "t.txt").string()}, kControlRefused,
         "cannot open trace file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const auto reply = sim.Ctl(c.words);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.text.find(c.says), std::string::npos) << reply.text;
    }
}

TEST_F(SimDaemonTest, ASecondSimulatorOnTheSameDirectoryIsRefused) {
    RunningServer first(root.Path(), {Model::CB8});
    // A second server is constructed directly on the first one's run directory, with its own state
    // directory, so only the shared directory can cause the refusal.
    coralsim::daemon::Server second({first.dir, (root.Path() / "state2").string(), {Model::CB12}});
    std::string error;
    EXPECT_FALSE(second.Listen(error));
    EXPECT_NE(error.find("another coralsim already serves"), std::string::npos) << error;
    // The first server must keep answering after the refused attempt.
    EXPECT_EQ(first.Ctl({"list"}).status, kControlOk);
}

// A socket file is bound and then closed without unlinking, which leaves a file at path that
// nothing listens on. The function returns bind's result, 0 on success. Because address is
// zero-initialized, copying at most one byte less than sun_path keeps the path NUL-terminated.
int DeadSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return rc;
}

// The stale files include 07-cb12, which this run does not configure, and a stale control socket.
// Afterwards the only endpoint listed is 01-cb8, and it accepts a connection.
TEST_F(SimDaemonTest, StaleSocketsOfAnEarlierRunAreRemoved) {
    const auto run = root.Path() / "run";
    std::filesystem::create_directory(run);
    // The run directory is created beforehand with owner-only permissions, replacing any others.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    for (const char* name : {"01-cb8.sock", "07-cb12.sock", "coralsim.control"})
        ASSERT_EQ(DeadSocket((run / name).string()), 0);
    RunningServer sim(root.Path(), {Model::CB8});
    ASSERT_TRUE(sim.listening);
    EXPECT_EQ(sp::ListEndpoints(sim.dir), std::vector<std::string>{sim.Endpoint("01-cb8")});
    EXPECT_TRUE(Client(sim.Endpoint("01-cb8")).Connected());
}

TEST_F(SimDaemonTest, FlashSurvivesARestartAndStopRemovesTheSockets) {
    std::string dir;
    {
        RunningServer sim(root.Path(), {Model::CB8});
        dir = sim.dir;
        Client client(sim.Endpoint("01-cb8"));
        std::vector<uint8_t> block;
        bool ok = false;
        // The session sector is erased first, then one word is written to it; the second parameter
        // is the count of data words that follow.
        ASSERT_EQ(client.Send(op::kEraseFlash, {wire::kSessionSector}, block, ok), sp::ExchangeResult::Done);
        ASSERT_EQ(client.Send(op::kWriteFlash, {wire::kSessionSector, 1, 0x00000800}, block, ok),
                  sp::ExchangeResult::Done);
        ASSERT_TRUE(ok);
        // The stop control command is sent, and then the thread is stopped and joined, before the
        // directory is checked for leftover sockets.
        ASSERT_EQ(sim.Ctl({"stop"}).status, kControlOk);
        sim.Stop();
        EXPECT_TRUE(sp::ListEndpoints(dir).empty());
        EXPECT_FALSE(std::filesystem::exists(coralsim::daemon::ControlSocketPath(dir)));
    }
    RunningServer again(root.Path(), {Model::CB8});
    // The new server reuses the same state directory, so the written word is read back; the word
    // after it, never written, reads as erased.
    EXPECT_EQ(again.Ctl({"flash-read", "01-cb8", "0xE000", "2"}).text, "00000800 ffffffff\n");
}

}  // namespace
