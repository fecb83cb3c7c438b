// The socket link against servers that behave and servers that do not.
#include "device/link/socket_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>

#include "device/link/socket_protocol.h"
#include "tests/device/case_name.h"
#include "tests/device/fake_server.h"
#include "tests/device/temp_dir.h"

namespace sp = driver::sockproto;

namespace {

using devicetest::operator<<;

constexpr std::chrono::milliseconds kShortTimeout{300};

bool ReadRequestOf(int fd) {
    sp::Request request;
    return sp::ReadRequest(fd, request);
}

void WriteReplyHeader(int fd, uint32_t ok, uint32_t bytes) {
    uint8_t head[wire::kSocketReplyHeader];
    sp::EncodeReplyHeader({ok, bytes}, head);
    sp::WriteFull(fd, head, sizeof head);
}

// Waits (boundedly, so a client that keeps the connection fails the test
// instead of hanging it) for the client to close its end.
bool SawClientClose(int fd) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 5000) != 1) return false;
    uint8_t byte;
    return ::read(fd, &byte, 1) == 0;
}

struct Misbehaviour {
    const char* name;
    std::function<void(int fd)> reply;  // after reading the request (unless it says otherwise)
    bool clientMustClose;               // the server stays to watch the client hang up
};

class BrokenServer : public testing::TestWithParam<Misbehaviour> {};

// Every broken exchange fails, without hanging or a signal, and closes the
// connection so that the next call fails at once.
TEST_P(BrokenServer, CallFailsAndConnectionIsDropped) {
    TempDir dir;
    std::promise<bool> clientClosed;
    SocketServer server(dir.Text() + "/x.sock", [&](int fd) {
        GetParam().reply(fd);
        if (GetParam().clientMustClose) clientClosed.set_value(SawClientClose(fd));
    });
    driver::SocketLink link(dir.Path(), kShortTimeout);
    auto handle = link.Open(dir.Text() + "/x.sock");
    ASSERT_NE(nullptr, handle);
    uint8_t block[40] = {};
    uint32_t returned = 77;
    EXPECT_FALSE(handle->IoControl(0x1D2004, block, 40, block, 40, returned));
    EXPECT_EQ(0u, returned);
    if (GetParam().clientMustClose) {
        EXPECT_TRUE(clientClosed.get_future().get());
    }
    EXPECT_FALSE(handle->IoControl(0x1D2004, block, 40, block, 40, returned));
    EXPECT_EQ(1, server.Accepted());
}

INSTANTIATE_TEST_SUITE_P(
    SocketLink, BrokenServer,
    testing::Values(
        Misbehaviour{"DiesMidRequest",
                     [](int fd) {
                         uint8_t head[wire::kSocketRequestHeader];
                         sp::ReadFull(fd, head, sizeof head);
                     },
                     false},
        Misbehaviour{"DiesBeforeReply", [](int fd) { ReadRequestOf(fd); }, false},
        Misbehaviour{"ShortReply",
                     [](int fd) {
                         ReadRequestOf(fd);
                         WriteReplyHeader(fd, 1, 40);
                         const uint8_t part[10] = {};
                         sp::WriteFull(fd, part, sizeof part);
                     },
                     false},
        Misbehaviour{"MoreThanTheOutputLength",
                     [](int fd) {
                         ReadRequestOf(fd);
                         WriteReplyHeader(fd, 1, 41);
                     },
                     true},
        Misbehaviour{"AbsurdLength",
                     [](int fd) {
                         ReadRequestOf(fd);
                         WriteReplyHeader(fd, 1, 0x7FFFFFFF);
                     },
                     true},
        Misbehaviour{"UnknownVerdict",
                     [](int fd) {
                         ReadRequestOf(fd);
                         WriteReplyHeader(fd, 2, 0);
                     },
                     true},
        // The client gives up after its reply timeout instead of hanging.
        Misbehaviour{"NeverAnswers", [](int fd) { ReadRequestOf(fd); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the bytes returned reach the output buffer; the rest keeps what it held.
TEST(SocketLink, ReplyKeepsTheTailOfTheOutputBuffer) {
    TempDir dir;
    SocketServer server(dir.Text() + "/x.sock", [](int fd) {
        sp::Request request;
        while (sp::ReadRequest(fd, request)) {
            const bool ok = request.header.code == 1;
            const uint8_t bytes[4] = {'A', 'B', 'C', 'D'};
            sp::WriteReply(fd, ok, bytes, 4);
        }
    });
    driver::SocketLink link(dir.Path(), kShortTimeout);
    auto handle = link.Open(dir.Text() + "/x.sock");
    ASSERT_NE(nullptr, handle);
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t returned = 0;
    EXPECT_TRUE(handle->IoControl(1, in, sizeof in, out, sizeof out, returned));
    EXPECT_EQ(4u, returned);
    const uint8_t expected[16] = {'A', 'B', 'C', 'D', 0xEE, 0xEE, 0xEE, 0xEE,
                                  0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(expected, out, sizeof out));
    // A failed call reports no bytes and leaves the connection usable.
    EXPECT_FALSE(handle->IoControl(2, in, sizeof in, out, sizeof out, returned));
    EXPECT_EQ(0u, returned);
    EXPECT_TRUE(handle->IoControl(1, in, sizeof in, out, sizeof out, returned));
    // Lengths over the protocol limit never leave the client.
    std::vector<uint8_t> big(wire::kSocketMaxLength + 1);
    EXPECT_FALSE(handle->IoControl(1, big.data(), uint32_t(big.size()), out, sizeof out, returned));
    EXPECT_TRUE(handle->IoControl(1, in, sizeof in, out, sizeof out, returned));
}

// Writing to a server that has already gone must fail, not raise SIGPIPE
// (which would end this test program).
TEST(SocketLink, NoSignalWhenTheServerIsGone) {
    // The default action, whatever this process inherited: a SIGPIPE must
    // be able to end it for the test to mean anything.
    struct DefaultPipeAction {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_DFL);
        ~DefaultPipeAction() { std::signal(SIGPIPE, previous); }
    } defaultPipeAction;
    TempDir dir;
    std::promise<void> gone;
    SocketServer server(dir.Text() + "/x.sock", [&](int fd) {
        ::shutdown(fd, SHUT_RDWR);
        gone.set_value();
    });
    driver::SocketLink link(dir.Path(), kShortTimeout);
    auto handle = link.Open(dir.Text() + "/x.sock");
    ASSERT_NE(nullptr, handle);
    gone.get_future().wait();
    std::vector<uint8_t> in(wire::kSocketMaxLength);
    uint8_t out[28];
    uint32_t returned = 0;
    EXPECT_FALSE(handle->IoControl(1, in.data(), uint32_t(in.size()), out, sizeof out, returned));
    EXPECT_FALSE(handle->IoControl(1, in.data(), uint32_t(in.size()), out, sizeof out, returned));
}

TEST(SocketLink, EndpointsThatCannotBeOpened) {
    TempDir dir;
    { BoundSocket dead(dir.Text() + "/dead.sock", /*unlinkOnClose=*/false); }
    TouchFile(dir.Text() + "/file.sock");
    SocketServer live(dir.Text() + "/live.sock", [](int) {});
    driver::SocketLink link(dir.Path());
    auto set = link.Enumerate();
    ASSERT_NE(nullptr, set);
    std::vector<std::string> paths;
    std::string path;
    for (int i = 0; set->Member(i, path); ++i) paths.push_back(path);
    EXPECT_EQ((std::vector<std::string>{dir.Text() + "/dead.sock", dir.Text() + "/live.sock"}), paths);
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {{dir.Text() + "/dead.sock", false},
                 {dir.Text() + "/file.sock", false},
                 {dir.Text() + "/missing.sock", false},
                 {dir.Text() + "/live.sock", true}};
    for (const auto& c : cases) EXPECT_EQ(c.opens, link.Open(c.path) != nullptr) << c.path;
}

// ---------------------------------------------------------------- unsafe directories

struct DirectoryCase {
    const char* name;
    std::function<std::string(const std::string& temp)> make;  // returns the directory to use
    const char* message;  // on stderr, once; empty: silence
};

class UnsafeDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(UnsafeDirectory, EmptySetAndOneMessage) {
    TempDir temp;
    const std::string dir = GetParam().make(temp.Path());
    // A live interface inside must still not be offered.
    std::unique_ptr<SocketServer> server;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        server = std::make_unique<SocketServer>(dir + "/x.sock", [](int) {});
    driver::SocketLink link(dir);
    testing::internal::CaptureStderr();
    auto first = link.Enumerate();
    auto second = link.Enumerate();
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    std::string path;
    EXPECT_FALSE(first->Member(0, path));
    if (*GetParam().message == '\0') {
        EXPECT_EQ("", printed);
    } else {
        EXPECT_NE(std::string::npos, printed.find(GetParam().message)) << printed;
        EXPECT_NE(std::string::npos, printed.find(dir)) << printed;
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "printed more than once: " << printed;
    }
}

std::string MakeDir(const std::string& path, mode_t mode) {
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), mode);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    SocketLink, UnsafeDirectory,
    testing::Values(
        DirectoryCase{"GroupWritable", [](const std::string& t) { return MakeDir(t + "/d", 0770); },
                      "writable by group or others"},
        DirectoryCase{"OthersWritable", [](const std::string& t) { return MakeDir(t + "/d", 0703); },
                      "writable by group or others"},
        DirectoryCase{"NotADirectory",
                      [](const std::string& t) {
                          TouchFile(t + "/f");
                          return t + "/f";
                      },
                      "not a directory"},
        DirectoryCase{"SymbolicLink",
                      [](const std::string& t) {
                          MakeDir(t + "/real", 0700);
                          ::symlink((t + "/real").c_str(), (t + "/link").c_str());
                          return t + "/link";
                      },
                      "symbolic link"},
        // No daemon has made the directory: simply nothing to find.
        DirectoryCase{"Missing", [](const std::string& t) { return t + "/none"; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
