// The remote control's address space over the mixer model: OSC packets in,
// values set or asked for, and every change of the model sent to the
// subscribed clients. Plain C++ on the model's own thread; it neither
// receives nor sends by itself: the server hands it packets and gives it
// the function that puts its answers on the wire. liblo is the codec.
//
// Addresses: those of console/remote/addresses.h, and
//   /subscribe [i port]   /subscribe/meters [i port]   /unsubscribe [i port]
//   /sync
// A message without arguments asks for the value: the answer goes to the
// sender at the same address.
//
// Limits: a subscription goes to the sender's own address and port (a port
// argument counts only from the loopback address); every destination's
// answers and feedback draw on a budget (kAnswerBurst of one whole /sync,
// then kAnswerRate a second), answers to senders that are not subscribed
// on one shared budget, feedback leaving kAnswerReserve of a subscriber's
// to its answers; /sync is answered at most once a second a sender.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/remote/addresses.h"
#include "console/remote/budget.h"

namespace remote {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// A client: its numeric address, UDP port and, for an IPv6 link-local
// address, the scope (interface index) it came in on.
struct Peer {
    std::string host;
    uint16_t port = 0;
    uint32_t scope = 0;
    bool operator==(const Peer&) const = default;
    auto operator<=>(const Peer&) const = default;
    std::string Text() const;
    // 127.0.0.0/8, ::1 or ::ffff:127.x.y.z: a process on this machine.
    bool Loopback() const;
};

inline constexpr auto kSubscriptionLife = std::chrono::seconds(10);
inline constexpr size_t kMaxSubscribers = 8;
inline constexpr size_t kMaxMetersPerSecond = 20;
inline constexpr auto kComplaintInterval = std::chrono::seconds(1);
// Messages a second that refill one destination's budget. Normal use stays
// well under it: twenty meter messages, and a ganged fader dragged at the
// screen's sixty steps a second, four messages a step (gain and fader of it
// and of its partner), make 260.
inline constexpr double kAnswerRate = 400;
// Messages of a subscriber's budget that feedback and meters leave to the
// answers of its own questions: a flood of changes from another client
// does not silence them.
inline constexpr double kAnswerReserve = 32;
// A /sync is answered to one sender at most this often.
inline constexpr auto kSyncInterval = std::chrono::seconds(1);
// Senders remembered for kSyncInterval at most; past it /sync waits.
inline constexpr size_t kMaxSyncSenders = 256;

struct Subscriber {
    Peer peer;
    std::chrono::steady_clock::time_point expires;
    bool meters = false;
    uint64_t dropped = 0;  // messages to it past its budget
};

class OscDispatcher {
public:
    // Puts one encoded packet on the wire to `to`.
    using Sender = std::function<void(const Peer& to, const void* data, size_t size)>;
    // Takes one line about input that was ignored (no newline).
    using Complainer = std::function<void(const std::string& line)>;

    // Follows `model` for the feedback; the clock decides subscription
    // expiry, the meters' rate and the complaints' rate. Complaints go to
    // standard error unless `complain` is given.
    OscDispatcher(mixer::MixerModel& model, Sender send, Clock clock = nullptr,
                  Complainer complain = nullptr);
    OscDispatcher(const OscDispatcher&) = delete;
    OscDispatcher& operator=(const OscDispatcher&) = delete;

    // One UDP datagram from `from`: a message or a bundle of them. Anything
    // malformed, unknown, of the wrong types or out of range is ignored
    // with at most one complaint a second.
    void HandlePacket(const Peer& from, const void* data, size_t size);

    // HandlePacket in two steps, for a caller that takes a large bundle a
    // few messages at a time: the messages of a packet (bundles opened, in
    // order; what is malformed is complained about and left out), then
    // each of them.
    struct Element {
        size_t offset = 0, size = 0;
    };
    std::vector<Element> Split(const void* data, size_t size);
    void HandleMessage(const Peer& from, const void* data, size_t size);

    // The server could not deliver to `to` (its port is closed): a
    // subscriber there is dropped.
    void Unreachable(const Peer& to);

    // The messages of one /sync on this model: the burst of every budget.
    size_t SyncMessageCount() const;
    // Answers to senders that are not subscribed dropped past their shared
    // budget (a subscriber's own drops are in Subscribers()).
    uint64_t Dropped() const { return shared.dropped; }

    // After each meter poll: the reply of the poll (null: no answer). Sent
    // to the meter subscribers, one message a poll, at most
    // kMaxMetersPerSecond in any second.
    void MetersPolled(const uint8_t* reply);

    // Subscribers still live now, in the order they came.
    std::vector<Subscriber> Subscribers();
    // Ignored inputs so far, complained about or not.
    uint64_t Ignored() const { return ignored; }

    // What an address names.
    using Target = remote::Target;

private:
    void Dispatch(const Peer& from, const std::string& path, const char* types, void** argv);
    bool HandleTarget(const Peer& from, const std::string& path, const Target& target,
                      const char* types, void** argv);
    void Subscribe(const Peer& from, const char* types, void** argv, bool meters);
    void Unsubscribe(const Peer& from, const char* types, void** argv);
    void Sync(const Peer& to);
    void SendValue(const Peer& to, const Target& target);
    // Takes one message from the budget of `to`; false (and counted) when
    // it has none left past `keep`.
    bool Spend(const Peer& to, double keep = 0);
    void Feedback(const mixer::Change& change);
    void Prune();
    void Ignore(const std::string& address, const char* why);
    std::chrono::steady_clock::time_point Now() const;

    mixer::MixerModel& model;
    Sender send;
    Clock clock;
    Complainer complain;
    std::vector<Subscriber> subscribers;
    // The budgets of subscribers, and of former ones until they refill.
    std::map<Peer, Budget> budgets;
    Budget shared;  // every sender that is not subscribed
    std::map<Peer, std::chrono::steady_clock::time_point> syncs;  // last answered
    std::deque<std::chrono::steady_clock::time_point> meterTimes;
    std::chrono::steady_clock::time_point lastComplaint{};
    bool complainedOnce = false;
    uint64_t ignored = 0;
    mixer::Subscription subscription;
};

}  // namespace remote
