// How the simulator's server takes its connections: requests however their
// bytes arrive, a deadline on each request and reply, and a cap on the
// connections of each socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "daemon_support.h"

namespace {

using coralsim::Model;
using simtest::Client;
using simtest::RunningServer;
namespace daemon = coralsim::daemon;
namespace op = wire::op;
namespace sp = driver::sockproto;
using namespace std::chrono_literals;

// Reads on a test's own socket give up after this, so a server that does
// not answer fails the test instead of hanging it.
constexpr auto kPatience = 10s;

int Connect(const std::string& path) {
    const int fd = sp::ConnectEndpoint(path);
    if (fd >= 0) {
        const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(kPatience).count(), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    return fd;
}

class Socket {
public:
    explicit Socket(const std::string& path) : fd(Connect(path)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd; }

private:
    int fd;
};

// The request bytes of one block operation, as the device layer sends them.
std::vector<uint8_t> RequestBytes(const wire::Op& op, std::initializer_list<uint32_t> params) {
    uint8_t head[wire::kSocketRequestHeader];
    sp::EncodeRequestHeader({wire::kCommandCode, op.sent, op.out}, head);
    std::vector<uint8_t> bytes(sizeof head + wire::kBlockBytes, 0);
    std::copy(std::begin(head), std::end(head), bytes.begin());
    uint8_t* block = bytes.data() + sizeof head;
    wire::PutWord(block, wire::kWordSize, op.sizeWord);
    wire::PutWord(block, wire::kWordCategory, op.category);
    wire::PutWord(block, wire::kWordCode, op.code);
    size_t word = wire::kWordParam1;
    for (uint32_t value : params) wire::PutWord(block, word++, value);
    bytes.resize(sizeof head + op.sent);
    return bytes;
}

struct Answer {
    bool read = false;  // a whole reply came
    bool ok = false;
    std::vector<uint8_t> bytes;
};

Answer ReadAnswer(int fd) {
    Answer answer;
    uint8_t head[wire::kSocketReplyHeader];
    if (!sp::ReadFull(fd, head, sizeof head)) return answer;
    const sp::ReplyHeader reply = sp::DecodeReplyHeader(head);
    answer.bytes.resize(reply.bytesReturned);
    answer.read = sp::ReadFull(fd, answer.bytes.data(), answer.bytes.size());
    answer.ok = reply.ok == 1;
    return answer;
}

// The server closed the connection without a reply: end of stream, or a
// reset for the bytes it left unread.
bool ClosedUnanswered(int fd, std::chrono::milliseconds within) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, int(within.count())) != 1) return false;
    uint8_t byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

bool StillOpen(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 0;
}

bool Works(Client& client) {
    std::vector<uint8_t> block;
    bool ok = false;
    return client.Send(op::kGetFlags, {}, block, ok) == sp::ExchangeResult::Done && ok;
}

template <typename Condition>
bool Eventually(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class SimConnectionTest : public ::testing::Test {
protected:
    simtest::TempDir root;
};

// A stream socket may cut a request anywhere, and a client may send its
// next request before it reads a reply: each is answered, in order.
TEST_F(SimConnectionTest, RequestsAreAnsweredHoweverTheirBytesArrive) {
    RunningServer sim(root.Path(), {Model::CB8});
    const size_t first = RequestBytes(op::kSetBusOutGain, {2, 0}).size();
    const struct {
        const char* name;
        std::vector<size_t> cuts;  // where the stream of both requests is cut into writes
        size_t every = 0;          // or a cut every so many bytes
    } cases[] = {
        {"each in a write of its own", {first}},
        {"both in one write", {}},
        {"cut inside the header", {5, first, first + 7}},
        {"cut between header and input", {wire::kSocketRequestHeader, first, first + wire::kSocketRequestHeader}},
        {"cut inside the input", {30, first, first + 30}},
        {"one and a half, then the rest", {first + 20}},
        {"a byte a write", {}, 1},
    };
    uint32_t gain = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++gain;
        std::vector<uint8_t> stream = RequestBytes(op::kSetBusOutGain, {2, gain});
        const std::vector<uint8_t> get = RequestBytes(op::kGetBusOutGain, {2});
        stream.insert(stream.end(), get.begin(), get.end());
        std::vector<size_t> cuts = c.cuts;
        for (size_t at = c.every; c.every > 0 && at < stream.size(); at += c.every) cuts.push_back(at);
        cuts.push_back(stream.size());
        Socket client(sim.Endpoint("01-cb8"));
        ASSERT_GE(client.Fd(), 0);
        size_t from = 0;
        for (size_t to : cuts) {
            ASSERT_TRUE(sp::WriteFull(client.Fd(), stream.data() + from, to - from));
            from = to;
            std::this_thread::sleep_for(2ms);  // each write a segment of its own
        }
        const Answer setAnswer = ReadAnswer(client.Fd());
        ASSERT_TRUE(setAnswer.read);
        EXPECT_TRUE(setAnswer.ok);
        const Answer getAnswer = ReadAnswer(client.Fd());
        ASSERT_TRUE(getAnswer.read);
        ASSERT_TRUE(getAnswer.ok);
        ASSERT_GE(getAnswer.bytes.size(), (wire::kWordParam2 + 1) * 4);
        EXPECT_EQ(wire::GetWord(getAnswer.bytes.data(), wire::kWordParam2), gain);
        EXPECT_TRUE(StillOpen(client.Fd()));
    }
}

TEST_F(SimConnectionTest, AControlRequestCutIntoWritesIsAnswered) {
    RunningServer sim(root.Path(), {Model::CB8});
    std::string request;
    ASSERT_TRUE(daemon::EncodeControlRequest({"state", "01-cb8"}, request));
    for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{{2}, {4, 9}, {10, 18}}) {
        SCOPED_TRACE(::testing::PrintToString(cuts));
        Socket client(daemon::ControlSocketPath(sim.dir));
        ASSERT_GE(client.Fd(), 0);
        size_t from = 0;
        for (size_t to : cuts) {
            ASSERT_TRUE(sp::WriteFull(client.Fd(), request.data() + from, to - from));
            from = to;
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(sp::WriteFull(client.Fd(), request.data() + from, request.size() - from));
        daemon::ControlReply reply;
        ASSERT_TRUE(daemon::ReadControlReply(client.Fd(), reply));
        EXPECT_EQ(reply.status, daemon::kControlOk);
        EXPECT_NE(reply.text.find("\"plugged\":true"), std::string::npos) << reply.text;
    }
}

// A client that sends a byte now and then is dropped once its request has
// taken longer than the deadline, on either socket, and holds up nobody
// meanwhile; an interface connection idle between requests is kept.
TEST_F(SimConnectionTest, ASlowDripIsDroppedAtTheDeadlineWithoutHoldingUpNewConnections) {
    RunningServer sim(root.Path(), {Model::CB8});
    Client idle(sim.Endpoint("01-cb8"));
    ASSERT_TRUE(Works(idle));
    std::string control;
    ASSERT_TRUE(daemon::EncodeControlRequest({"state", "01-cb8"}, control));
    const struct {
        const char* name;
        std::string path;
        std::vector<uint8_t> request;
    } cases[] = {
        {"control socket", daemon::ControlSocketPath(sim.dir), {control.begin(), control.end()}},
        {"interface socket", sim.Endpoint("01-cb8"), RequestBytes(op::kGetHardwareCaps, {})},
    };
    constexpr auto kDrip = 250ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, the request would take well past the deadline.
        ASSERT_GT(kDrip * c.request.size(), 2 * daemon::kRequestDeadline);
        Socket drip(c.path);
        ASSERT_GE(drip.Fd(), 0);
        std::atomic<size_t> sent{0};
        std::atomic<bool> stop{false};
        std::thread dripper([&] {
            for (size_t i = 0; i < c.request.size() && !stop; ++i) {
                if (::send(drip.Fd(), &c.request[i], 1, MSG_NOSIGNAL) != 1) return;
                ++sent;
                std::this_thread::sleep_for(kDrip);
            }
        });
        {
            Client fresh(sim.Endpoint("01-cb8"));
            EXPECT_TRUE(Works(fresh));
            EXPECT_TRUE(StillOpen(drip.Fd())) << "served only once the dripping client was done with";
        }
        EXPECT_TRUE(ClosedUnanswered(drip.Fd(), daemon::kRequestDeadline + kPatience));
        stop = true;
        dripper.join();
        EXPECT_LT(sent, c.request.size());
    }
    EXPECT_TRUE(Works(idle));
}

// A client that sends requests and never reads the replies fills its
// socket; once a reply has waited the deadline the client is dropped.
TEST_F(SimConnectionTest, AClientThatTakesNoRepliesIsDropped) {
    RunningServer sim(root.Path(), {Model::CB8});
    Socket greedy(sim.Endpoint("01-cb8"));
    ASSERT_GE(greedy.Fd(), 0);
    const std::vector<uint8_t> one = RequestBytes(op::kGetFlags, {});
    std::vector<uint8_t> many;
    constexpr size_t kRequests = 4000;  // replies far past what a socket holds
    for (size_t i = 0; i < kRequests; ++i) many.insert(many.end(), one.begin(), one.end());
    size_t from = 0;
    while (from < many.size()) {
        const ssize_t n = ::send(greedy.Fd(), many.data() + from, many.size() - from,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;  // full: the server stopped reading
        from += size_t(n);
    }
    const size_t requests = from / one.size();
    std::this_thread::sleep_for(daemon::kRequestDeadline + 1s);
    // Reading now would let a server that kept the client answer all.
    size_t replies = 0;
    while (ReadAnswer(greedy.Fd()).read) ++replies;
    EXPECT_GT(replies, 0u);
    EXPECT_LT(replies, requests);
    Client other(sim.Endpoint("01-cb8"));
    EXPECT_TRUE(Works(other));
}

TEST_F(SimConnectionTest, InterfaceConnectionsPastTheCapAreRefusedWhileThoseUnderItWork) {
    RunningServer sim(root.Path(), {Model::CB8, Model::CB12});
    std::vector<std::unique_ptr<Client>> open;
    for (size_t i = 0; i < daemon::kMaxInterfaceConnections; ++i) {
        open.push_back(std::make_unique<Client>(sim.Endpoint("01-cb8")));
        ASSERT_TRUE(Works(*open.back())) << "connection " << i;
    }
    {
        Socket past(sim.Endpoint("01-cb8"));
        ASSERT_GE(past.Fd(), 0);
        EXPECT_TRUE(ClosedUnanswered(past.Fd(), kPatience));
    }
    for (auto& client : open) EXPECT_TRUE(Works(*client));
    Client other(sim.Endpoint("02-cb12"));  // each interface has connections of its own
    EXPECT_TRUE(Works(other));
    // One that ends makes room for another.
    open.pop_back();
    EXPECT_TRUE(Eventually([&] {
        Client again(sim.Endpoint("01-cb8"));
        return Works(again);
    }));
}

TEST_F(SimConnectionTest, ControlConnectionsPastTheCapAreRefusedAndIdleOnesDropped) {
    RunningServer sim(root.Path(), {Model::CB8});
    const std::string path = daemon::ControlSocketPath(sim.dir);
    std::vector<std::unique_ptr<Socket>> idle;
    for (size_t i = 0; i < daemon::kMaxControlConnections; ++i) {
        idle.push_back(std::make_unique<Socket>(path));
        ASSERT_GE(idle.back()->Fd(), 0);
    }
    {
        Socket past(path);
        ASSERT_GE(past.Fd(), 0);
        // The write may already meet a closed socket; no answer comes either way.
        static_cast<void>(daemon::WriteControlRequest(past.Fd(), {"list"}));
        EXPECT_TRUE(ClosedUnanswered(past.Fd(), kPatience));
    }
    Client iface(sim.Endpoint("01-cb8"));
    EXPECT_TRUE(Works(iface));
    for (auto& socket : idle)
        EXPECT_TRUE(ClosedUnanswered(socket->Fd(), daemon::kControlIdleTimeout + kPatience));
    EXPECT_EQ(sim.Ctl({"list"}).status, daemon::kControlOk);
}

}  // namespace
