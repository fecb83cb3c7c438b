// The socket link's framing and endpoint directory rules.
#include "device/link/socket_protocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/device/temp_dir.h"

namespace sp = driver::sockproto;
namespace fs = std::filesystem;

namespace {

// A connected pair of Unix stream sockets, one end for each side. The destructor closes only ends
// that are still >= 0, so a test that closes an end itself must set it to -1.
struct SocketPair {
    int client = -1, server = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        client = fds[0];
        server = fds[1];
    }
    ~SocketPair() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
};

TEST(SocketFraming, HeadersAreLittleEndianWords) {
    uint8_t request[wire::kSocketRequestHeader];
    sp::EncodeRequestHeader({0x1D2004, 292, 204}, request);
    // Each field is one 4-byte little-endian word, 12 bytes in all. 0x1D2004 becomes 04 20 1D 00,
    // 292 (0x124) becomes 24 01 00 00, and 204 becomes CC 00 00 00.
    const uint8_t expected[] = {0x04, 0x20, 0x1D, 0, 0x24, 0x01, 0, 0, 0xCC, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(request, expected, sizeof expected));
    // Decoding the encoded bytes must give back the same three fields.
    const sp::RequestHeader back = sp::DecodeRequestHeader(request);
    EXPECT_EQ(0x1D2004u, back.code);
    EXPECT_EQ(292u, back.inLength);
    EXPECT_EQ(204u, back.outLength);

    uint8_t reply[wire::kSocketReplyHeader];
    sp::EncodeReplyHeader({1, 40}, reply);
    // The reply header is two words: the verdict (1) and the byte count (40).
    const uint8_t expectedReply[] = {1, 0, 0, 0, 40, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(reply, expectedReply, sizeof expectedReply));
}

TEST(SocketFraming, LengthLimits) {
    struct Case {
        uint32_t ok, bytes, outLength;
        bool valid;
    } cases[] = {
        {1, 40, 40, true},       {0, 0, 40, true},       {1, 41, 40, false},
        {2, 0, 40, false},       {1, 65536, 65536, true}, {1, 65537, 70000, false},
    };
    // A reply is accepted only with verdict 0 or 1 and a byte count no larger than outLength. A
    // fixed cap applies as well: 65536 passes, but 65537 fails even against an outLength of 70000.
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, sp::ReplyHeaderValid({c.ok, c.bytes}, c.outLength))
            << c.ok << " " << c.bytes << " " << c.outLength;
    // Both lengths are checked against the cap on their own, so either one going over rejects the
    // request.
    EXPECT_TRUE(sp::RequestLengthsValid({1, 65536, 65536}));
    EXPECT_FALSE(sp::RequestLengthsValid({1, 65537, 0}));
    EXPECT_FALSE(sp::RequestLengthsValid({1, 0, 65537}));
}

// A served call sees the input at the start of its output buffer, and the
// client keeps the tail of its own buffer beyond the bytes returned.
TEST(SocketFraming, ExchangeWithServeOne) {
    SocketPair pair;
    // The server thread handles exactly one request. Its handler checks that the out buffer
    // already begins with a copy of the input.
    std::thread server([&] {
        sp::RequestReader reader;
        sp::ServeOne(pair.server, reader, [](uint32_t code, const void* in, uint32_t inLength, void* out,
                                     uint32_t outLength, uint32_t& bytesReturned) {
            EXPECT_EQ(7u, code);
            EXPECT_EQ(4u, inLength);
            EXPECT_EQ(8u, outLength);
            EXPECT_EQ(0, std::memcmp(in, out, inLength));
            // 1 XOR 0xFF gives 0xFE. With bytesReturned 2, the client receives FE 02 and keeps its
            // own 9s in bytes 2 to 7.
            static_cast<uint8_t*>(out)[0] ^= 0xFF;
            bytesReturned = 2;
            return true;
        });
    });
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    bool ok = false;
    uint32_t returned = 99;
    EXPECT_EQ(sp::ExchangeResult::Done, sp::Exchange(pair.client, 7, in, 4, out, 8, ok, returned));
    // The join comes before the result checks, so the handler's own expectations have run by the
    // time ok and returned are checked.
    server.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(2u, returned);
    const uint8_t expected[8] = {0xFE, 2, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(0, std::memcmp(expected, out, 8));
}

TEST(SocketFraming, OversizeRequestIsRefusedLocally) {
    SocketPair pair;
    std::vector<uint8_t> big(wire::kSocketMaxLength + 1);
    bool ok = true;
    // ok and returned start at values the call must overwrite, which proves a local refusal still
    // resets them to false and 0.
    uint32_t returned = 5;
    EXPECT_EQ(sp::ExchangeResult::Refused,
              sp::Exchange(pair.client, 1, big.data(), uint32_t(big.size()), nullptr, 0, ok, returned));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0u, returned);
}

TEST(SocketFraming, ServerDropsOversizeRequest) {
    SocketPair pair;
    uint8_t head[wire::kSocketRequestHeader];
    // Only a header is sent, claiming an outLength over the cap. ReadRequest must reject it on the
    // header alone rather than wait for a body.
    sp::EncodeRequestHeader({1, 0, wire::kSocketMaxLength + 1}, head);
    ASSERT_TRUE(sp::WriteFull(pair.client, head, sizeof head));
    sp::Request request;
    EXPECT_FALSE(sp::ReadRequest(pair.server, request));
}

TEST(SocketFraming, WriteToClosedPeerFailsWithoutSignal) {
    SocketPair pair;
    ::close(pair.server);
    // Marking the end as closed keeps the destructor from closing it a second time.
    pair.server = -1;
    const uint8_t byte = 0;
    EXPECT_FALSE(sp::WriteFull(pair.client, &byte, 1));  // SIGPIPE would end the test program
    uint8_t back;
    // Reading from a peer that has gone also counts as failure.
    EXPECT_FALSE(sp::ReadFull(pair.client, &back, 1));
}

// ---------------------------------------------------------------- directories

TEST(EndpointDirectory, EnvironmentChoosesTheDirectory) {
    // A non-empty device variable wins. An empty value counts as unset. Next comes the runtime
    // directory plus a fixed subdirectory, and last a per-user directory under /tmp named with the
    // effective uid.
    struct Case {
        const char* device;
        const char* runtime;
        std::string expected;
    } cases[] = {
        {"/x/devices", "/run/user/5", "/x/devices"},
        {"", "/run/user/5", "/run/user/5/coralbeam"},
        {nullptr, "/run/user/5", "/run/user/5/coralbeam"},
        {nullptr, "", "/tmp/coralbeam-" + std::to_string(::geteuid())},
        {nullptr, nullptr, "/tmp/coralbeam-" + std::to_string(::geteuid())},
    };
    // Both variables get their old values back when the test ends, so the cases do not leak into
    // other tests.
    ScopedEnv device("CORALBEAM_DEVICE_DIR"), runtime("XDG_RUNTIME_DIR");
    for (const auto& c : cases) {
        device.Set(c.device);
        runtime.Set(c.runtime);
        EXPECT_EQ(c.expected, sp::EndpointDirectory());
    }
}

TEST(EndpointDirectory, PrepareRules) {
    TempDir temp;
    const std::string good = temp.Text() + "/good";
    const std::string file = temp.Text() + "/file";
    const std::string link = temp.Text() + "/link";
    const std::string open = temp.Text() + "/open";
    const std::string others = temp.Text() + "/others";
    ASSERT_EQ(0, ::mkdir(good.c_str(), 0700));
    // mkdir's mode is reduced by the umask, so the group and other write bits are added afterwards
    // with chmod.
    ASSERT_EQ(0, ::mkdir(open.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(open.c_str(), 0770));
    ASSERT_EQ(0, ::mkdir(others.c_str(), 0700));
    ASSERT_EQ(0, ::chmod(others.c_str(), 0702));
    TouchFile(file);
    ASSERT_EQ(0, ::symlink(good.c_str(), link.c_str()));
    // Creation applies only when the path is missing. It does not rescue an existing unsafe path,
    // and a symbolic link is refused even though it points at a good directory.
    struct Case {
        std::string dir;
        bool create;
        bool ok;
        const char* reason;
    } cases[] = {
        {good, false, true, ""},
        {temp.Text() + "/made", true, true, ""},
        {temp.Text() + "/absent", false, false, "does not exist"},
        {open, false, false, "writable by group or others"},
        {others, true, false, "writable by group or others"},
        {file, true, false, "not a directory"},
        {link, false, false, "symbolic link"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.ok, sp::PrepareDirectory(c.dir, c.create, error)) << c.dir;
        if (c.ok) {
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
            // Each error must name the directory it is about.
            EXPECT_NE(std::string::npos, error.find(c.dir)) << error;
        }
    }
    struct stat st {};
    ASSERT_EQ(0, ::stat((temp.Text() + "/made").c_str(), &st));
    // A directory created by PrepareDirectory ends up with mode 0700.
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST(EndpointDirectory, ListsSocketsSortedByName) {
    TempDir temp;
    // The sockets are created out of order, b before a, to show the list is sorted. c.socket is
    // left out because of its suffix, and plain.sock because it is not a socket.
    BoundSocket b(temp.Text() + "/b.sock"), a(temp.Text() + "/a.sock"), c(temp.Text() + "/c.socket");
    TouchFile(temp.Text() + "/plain.sock");  // not a socket
    EXPECT_EQ((std::vector<std::string>{temp.Text() + "/a.sock", temp.Text() + "/b.sock"}),
              sp::ListEndpoints(temp.Path()));
    EXPECT_TRUE(sp::ListEndpoints(temp.Text() + "/missing").empty());
}

TEST(EndpointDirectory, ConnectNeedsALiveServer) {
    TempDir temp;
    const std::string path = temp.Text() + "/gone.sock";
    {
        // The socket file stays after this scope ends, as if its server had died.
        BoundSocket live(path, /*unlinkOnClose=*/false);
        int fd = sp::ConnectEndpoint(path);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            // The peer is this same process, so it runs as the current user.
            EXPECT_TRUE(sp::PeerIsCurrentUser(fd));
            ::close(fd);
        }
    }
    EXPECT_EQ(-1, sp::ConnectEndpoint(path));  // the socket file is left, its server is not
    // A path too long for a Unix socket address also gives -1.
    EXPECT_EQ(-1, sp::ConnectEndpoint(temp.Text() + "/" + std::string(200, 'x') + ".sock"));
}

}  // namespace
