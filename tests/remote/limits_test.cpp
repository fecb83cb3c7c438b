// The remote control's limits under abusive traffic: what one sender can
// make the console send (to itself or to another port), how many slots it
// can hold, and that the mix still does what it is told. Every row is
// checked by what was sent back and by what the mix did.
#include <gtest/gtest.h>

#include <functional>

#include "tests/remote/remote_bench.h"

namespace {

using coralsim::Model;
using mixer::Param;
using remote::Peer;
using remotetest::Arg;
using remotetest::Bench;
using remotetest::F;
using remotetest::I;
using namespace std::chrono_literals;

// A sender elsewhere on the network, and a port on this machine it names.
const Peer kAway{"192.0.2.7", 5000};
const Peer kVictim{"192.0.2.7", 9001};
const Peer kLocalVictim{"127.0.0.1", 9001};
const Peer kSubscriber{"127.0.0.1", 50001};
const Peer kQuiet{"127.0.0.1", 50005};  // a client at normal use beside a flood

// The longest answer on the wire: a name's address, its type tag and 21
// characters.
constexpr size_t kLongestAnswer = 48;

// `count` copies of one message in one bundle.
std::vector<uint8_t> BundleOf(const std::string& path, const std::vector<Arg>& args, int count) {
    const std::vector<uint8_t> message = remotetest::Encode(path, args);
    std::vector<uint8_t> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < count; ++i) {
        const auto n = uint32_t(message.size());
        for (int shift = 24; shift >= 0; shift -= 8) bundle.push_back(uint8_t(n >> shift));
        bundle.insert(bundle.end(), message.begin(), message.end());
    }
    return bundle;
}

struct AbuseCase {
    const char* name;
    std::function<void(Bench&)> traffic;
    Peer counted;            // where the answers are counted
    size_t least, most;      // messages sent there; the burst is one /sync's
    size_t elsewhere;        // messages sent anywhere else
    std::function<void(Bench&)> mix;  // what the mix and the slots hold after
};

// On a CB12: one /sync is 806 messages (the burst), then 400 a second;
// feedback leaves the last 32 of them to answers.
constexpr size_t kBurst = 806;
constexpr size_t kRate = size_t(remote::kAnswerRate);
constexpr size_t kReserve = size_t(remote::kAnswerReserve);

std::vector<AbuseCase> AbuseCases() {
    const auto unchanged = [](Bench& b) { EXPECT_EQ(b.State("inputs.0.monitor.0.gain"), 16777216); };
    return {
        {"a bundle of 64 /sync is one /sync",
         [](Bench& b) { b.Packet(kAway, BundleOf("/sync", {}, 64)); }, kAway, kBurst, kBurst, 0,
         unchanged},
        {"a 64 KB bundle of 4,090 /sync is one /sync",
         [](Bench& b) { b.Packet(kAway, BundleOf("/sync", {}, 4090)); }, kAway, kBurst, kBurst, 0,
         unchanged},
        {"/sync a hundred times in a second is one /sync",
         [](Bench& b) {
             for (int i = 0; i < 100; ++i) {
                 b.Send(kAway, "/sync");
                 b.Advance(9ms);
             }
         },
         kAway, kBurst, kBurst, 0, unchanged},
        {"/sync each second for five seconds: the burst, then the rate",
         [](Bench& b) {
             for (int i = 0; i < 5; ++i) {
                 b.Send(kAway, "/sync");
                 b.Advance(1s);
             }
         },
         kAway, kBurst + 4 * kRate, kBurst + 4 * kRate, 0, unchanged},
        {"/sync from 256 ports at once shares one budget",
         [](Bench& b) {
             for (uint16_t port = 1; port <= 256; ++port) b.Send({kAway.host, port}, "/sync");
         },
         kAway, 0, 0, kBurst, unchanged},
        {"10,000 questions in a second: the burst and a second's rate",
         [](Bench& b) {
             for (int i = 0; i < 10000; ++i) {
                 b.Send(kAway, "/input/1/bus/1/gain");
                 b.Advance(100us);
             }
         },
         kAway, kBurst + kRate - 1, kBurst + kRate, 0, unchanged},
        {"subscribing a port on this machine from elsewhere subscribes the sender",
         [](Bench& b) {
             b.Send(kAway, "/subscribe/meters", {I(kLocalVictim.port)});
             b.mixer->Write({Param::BusMute, 0, 0}, 1);
             b.dispatcher->MetersPolled(b.mixer->PollMeters());
         },
         kLocalVictim, 0, 0, 2,
         [](Bench& b) {
             const auto subscribers = b.dispatcher->Subscribers();
             ASSERT_EQ(subscribers.size(), 1u);
             EXPECT_EQ(subscribers[0].peer, kAway);
             EXPECT_TRUE(subscribers[0].meters);
             EXPECT_EQ(b.To(kAway, "/bus/1/mute").size(), 1u);
             EXPECT_EQ(b.To(kAway, "/meters").size(), 1u);
         }},
        {"eight subscriptions from one socket elsewhere hold one slot",
         [](Bench& b) {
             for (int port = 1; port <= 8; ++port) b.Send(kAway, "/subscribe", {I(port)});
             b.mixer->Write({Param::PipeMute, 0, 0}, 1);
         },
         kAway, 1, 1, 0,
         [](Bench& b) {
             EXPECT_EQ(b.dispatcher->Subscribers().size(), 1u);
             // Another client still finds a free slot.
             b.Send(kSubscriber, "/subscribe");
             EXPECT_EQ(b.dispatcher->Subscribers().size(), 2u);
         }},
        {"a flood of 5,000 pans in a second: the mix follows, the feedback is bounded",
         [](Bench& b) {
             b.Send(kSubscriber, "/subscribe");
             for (int i = 0; i < 5000; ++i) {
                 b.Send(kAway, "/input/1/bus/1/pan", {F(i % 2 ? 1.0f : -1.0f)});
                 b.Advance(200us);
             }
         },
         kSubscriber, kBurst + kRate - kReserve - 1, kBurst + kRate - kReserve, 0,
         [](Bench& b) {
             EXPECT_EQ(b.State("inputs.0.monitor.0.pan"), 255);  // the last one sent
             const auto subscribers = b.dispatcher->Subscribers();
             ASSERT_EQ(subscribers.size(), 1u);
             EXPECT_GE(subscribers[0].dropped, 5000 - kBurst - kRate + kReserve);
         }},
        {"a flood of pans spends a subscriber's budget on feedback: its questions are still answered",
         [](Bench& b) {
             b.Send(kSubscriber, "/subscribe");
             for (int i = 0; i < 5000; ++i) {
                 b.Send(kAway, "/input/1/bus/1/pan", {F(i % 2 ? 1.0f : -1.0f)});
                 b.Advance(200us);
                 if (i % 1000 == 999) b.Send(kSubscriber, "/desk/connected");
             }
         },
         kSubscriber, kBurst + kRate - kReserve - 2, kBurst + kRate - kReserve, 0,
         [](Bench& b) { EXPECT_EQ(b.To(kSubscriber, "/desk/connected").size(), 5u); }},
        {"64 KB bundles of pans fill the queue: another sender's question gets in and is "
         "answered in the first round",
         [](Bench& b) {
             const auto pans = BundleOf("/input/1/bus/1/pan", {F(1.0f)}, 2000);
             ASSERT_GT(pans.size(), 64000u);
             for (int i = 0; i < 32; ++i) b.Queue(kAway, pans);
             EXPECT_TRUE(b.Queue(kQuiet, remotetest::Encode("/desk/connected", {})));
             EXPECT_TRUE(b.Turn(2));  // a message of each sender; the flood waits
         },
         kQuiet, 1, 1, 0,
         [](Bench& b) {
             EXPECT_EQ(b.To(kQuiet, "/desk/connected").size(), 1u);
             EXPECT_EQ(b.State("inputs.0.monitor.0.pan"), 255);  // the flood's first pan
             EXPECT_GE(b.inbox.Dropped(), 16u);                 // the flood's own datagrams
             EXPECT_LE(b.inbox.Bytes(), remote::kMaxQueuedBytes);
         }},
        {"a 64 KB bundle of 4,090 /sync: a subscriber's question is answered in the first round",
         [](Bench& b) {
             // Every value read once (as the desk's start-up does), so the
             // /sync below changes nothing the subscriber would be told of.
             b.Send(kSubscriber, "/sync");
             b.Advance(3s);
             b.Send(kQuiet, "/subscribe");  // its own budget: the /sync spends the shared one
             b.Queue(kAway, BundleOf("/sync", {}, 4090));
             b.Queue(kQuiet, remotetest::Encode("/desk/connected", {}));
             EXPECT_TRUE(b.Turn(2));
         },
         kQuiet, 1, 1, 2 * kBurst,
         [](Bench& b) {
             EXPECT_EQ(b.To(kQuiet, "/desk/connected").size(), 1u);
             EXPECT_EQ(b.ToPeer(kAway).first, kBurst);
         }},
        {"two senders' bundles taken in turns to the end: every message, each sender's in order",
         [](Bench& b) {
             std::vector<uint8_t> pans = BundleOf("/input/1/bus/1/pan", {F(-1.0f)}, 299);
             const auto last = BundleOf("/input/1/bus/1/pan", {F(0.5f)}, 1);
             pans.insert(pans.end(), last.begin() + 16, last.end());  // one more element
             b.Queue(kAway, pans);
             b.Queue(kQuiet, BundleOf("/input/1/bus/1/pan", {}, 3));
             b.Queue(kQuiet, remotetest::Encode("/desk/connected", {}));
             size_t turns = 1;
             while (b.Turn(64)) ++turns;
             EXPECT_EQ(turns, 5u);  // 304 messages, 64 a turn
             const auto questions = b.To(kQuiet, "/input/1/bus/1/pan");
             ASSERT_EQ(questions.size(), 3u);
             EXPECT_EQ(questions[2].floats, std::vector<float>{-1.0f});  // taken in the first turn
         },
         kQuiet, 4, 4, 0,
         [](Bench& b) {
             EXPECT_EQ(b.State("inputs.0.monitor.0.pan"), 191);  // the flood's last, +0.5
             EXPECT_EQ(b.To(kQuiet, "/desk/connected").size(), 1u);
             EXPECT_EQ(b.inbox.Bytes(), 0u);
         }},
        {"the budget outlives an unsubscribe and a new subscription",
         [](Bench& b) {
             b.Send(kSubscriber, "/subscribe");
             b.Send(kSubscriber, "/sync");
             b.Send(kSubscriber, "/unsubscribe");
             b.Send(kSubscriber, "/subscribe");
             b.Advance(1s);
             b.Send(kSubscriber, "/sync");
         },
         kSubscriber, kBurst + kRate, kBurst + kRate, 0, unchanged},
    };
}

TEST(RemoteLimits, AbusiveTrafficIsBounded) {
    for (const AbuseCase& c : AbuseCases()) {
        SCOPED_TRACE(c.name);
        Bench bench(Model::CB12);
        ASSERT_EQ(bench.dispatcher->SyncMessageCount(), kBurst);
        c.traffic(bench);
        const auto [count, bytes] = bench.ToPeer(c.counted);
        EXPECT_GE(count, c.least);
        EXPECT_LE(count, c.most);
        EXPECT_LE(bytes, count * kLongestAnswer);
        EXPECT_EQ(bench.sent.size() - count, c.elsewhere);
        c.mix(bench);
    }
}

TEST(RemoteLimits, APortArgumentCountsOnlyFromThisMachine) {
    struct Case {
        const char* host;
        bool local;
    };
    const Case cases[] = {
        {"127.0.0.1", true},  {"127.1.2.3", true},   {"::1", true},         {"::ffff:127.0.0.1", true},
        {"10.0.0.1", false},  {"128.0.0.1", false},  {"::2", false},        {"fe80::1", false},
        {"::ffff:10.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        Bench bench;
        const Peer from{c.host, 4000};
        bench.Send(from, "/subscribe", {I(9001)});
        const auto subscribers = bench.dispatcher->Subscribers();
        ASSERT_EQ(subscribers.size(), 1u);
        EXPECT_EQ(subscribers[0].peer, (Peer{c.host, uint16_t(c.local ? 9001 : 4000)}));
        // Nor can it end another port's subscription.
        bench.Send(Peer{c.host, 4001}, "/unsubscribe", {I(subscribers[0].peer.port)});
        EXPECT_EQ(bench.dispatcher->Subscribers().empty(), c.local);
    }
}

TEST(RemoteLimits, AnUnreachableSubscriberIsDroppedAlone) {
    Bench bench;
    const Peer gone{"127.0.0.1", 50002};
    const Peer scoped{"fe80::1", 50003, 2};
    for (const Peer& p : {kSubscriber, gone, scoped}) bench.Send(p, "/subscribe");
    bench.dispatcher->Unreachable(gone);
    // The same address on another interface is another client.
    bench.dispatcher->Unreachable(Peer{"fe80::1", 50003, 3});
    bench.mixer->Write({Param::BusMute, 0, 0}, 1);
    EXPECT_EQ(bench.To(kSubscriber, "/bus/1/mute").size(), 1u);
    EXPECT_EQ(bench.To(scoped, "/bus/1/mute").size(), 1u);
    EXPECT_TRUE(bench.To(gone, "/bus/1/mute").empty());
    EXPECT_EQ(bench.dispatcher->Subscribers().size(), 2u);
}

TEST(RemoteLimits, MetersAndADraggedFaderStayWithinTheRate) {
    // A meter poll every 51 ms and a fader step every 17 ms (each the gain
    // and fader of a ganged pair) for ten seconds: nothing is dropped.
    Bench bench;
    bench.Send(kSubscriber, "/subscribe/meters");
    for (int tick = 0; tick < 600; ++tick) {
        if (tick % 3 == 0) bench.dispatcher->MetersPolled(bench.mixer->PollMeters());
        bench.Send("/input/1/bus/1/fader", {F(float(tick % 100) / 100.0f)});
        bench.Advance(17ms);
        if (tick % 300 == 299) bench.Send(kSubscriber, "/subscribe");
    }
    EXPECT_EQ(bench.To(kSubscriber, "/meters").size(), 200u);
    EXPECT_GE(bench.To(kSubscriber, "/input/1/bus/1/fader").size(), 600u);  // every step
    EXPECT_FALSE(bench.To(kSubscriber, "/input/2/bus/1/fader").empty());
    const auto subscribers = bench.dispatcher->Subscribers();
    ASSERT_EQ(subscribers.size(), 1u);
    EXPECT_EQ(subscribers[0].dropped, 0u);
    EXPECT_EQ(bench.dispatcher->Dropped(), 0u);
}

}  // namespace
