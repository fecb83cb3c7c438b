/*
 * Turns OSC datagrams into reads and writes of the mixer model and sends the model's changes back
 * out. A datagram is split into its messages (bundles unpacked depth-first), each decoded with
 * liblo and routed to the subscription and /sync controls or, through the address table, to a
 * query or an Apply. Every answer, feedback value and /meters message draws on a token budget: one
 * per subscribed peer, and one shared by everyone else.
 */
#include "console/remote/oscdispatcher.h"

#include <lo/lo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/mixer/gangrule.h"
#include "console/remote/addresses.h"
#include "console/remote/oscargs.h"
#include "console/units/gainunits.h"
#include "console/units/metertables.h"
#include "device/wire.h"

namespace remote {

using mixer::Cell;
using mixer::Change;
using mixer::NameKind;
using mixer::Param;

std::string Peer::Text() const {
    // A host with a colon is IPv6 and is bracketed with its scope: host fe80::1, scope 3, port
    // 9000 gives [fe80::1%3]:9000.
    const std::string scoped = scope ? host + "%" + std::to_string(scope) : host;
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + scoped + "]" : scoped) + ":" + std::to_string(port);
}

bool Peer::Loopback() const {
    return host.starts_with("127.") || host == "::1" || host.starts_with("::ffff:127.");
}

namespace {

constexpr size_t kShownAddress = 64;  // characters of an address in a complaint
constexpr int kMaxBundleDepth = 4;

std::string Shown(std::string_view address) {
    std::string text;
    for (char c : address.substr(0, kShownAddress))
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (address.size() > kShownAddress) text += "...";
    return text;
}

// Encodes `m` for `path` and hands it to `send`.
void SendMessage(const OscDispatcher::Sender& send, const Peer& to, const std::string& path,
                 lo_message m) {
    size_t size = 0;
    // The encoded copy is freed once send returns, so send must not keep the pointer; a failed
    // encoding sends nothing.
    void* data = lo_message_serialise(m, path.c_str(), nullptr, &size);
    if (data) {
        send(to, data, size);
        std::free(data);
    }
}

// Owns one liblo message and frees it at scope end; copying is deleted so it is freed exactly
// once.
struct Message {
    lo_message m = lo_message_new();
    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message() { lo_message_free(m); }
};

// Adds the value of `t` to `m`, as the cell's value `value` when given.
void AddValue(mixer::MixerModel& model, const Target& t, lo_message m,
              const int32_t* value = nullptr) {
    const Value v = ValueOf(model, t, value);
    // The variant's alternative picks the OSC tag: int32_t as 'i', float as 'f', a string as 's'.
    if (const auto* i = std::get_if<int32_t>(&v)) lo_message_add_int32(m, *i);
    else if (const auto* f = std::get_if<float>(&v)) lo_message_add_float(m, *f);
    else lo_message_add_string(m, std::get<std::string>(v).c_str());
}

}  // namespace

OscDispatcher::OscDispatcher(mixer::MixerModel& m, Sender s, Clock c, Complainer k)
    : model(m), send(std::move(s)), clock(std::move(c)), complain(std::move(k)) {
    if (!complain)
        complain = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    subscription = model.Subscribe([this](const Change& change) { Feedback(change); });
    // The shared budget starts full, at the size of one whole /sync.
    shared = {double(SyncMessageCount()), Now(), 0};
}

std::chrono::steady_clock::time_point OscDispatcher::Now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

void OscDispatcher::Ignore(const std::string& address, const char* why) {
    ++ignored;
    const auto now = Now();
    // Each ignored message is counted, but only the first complaint and then one per
    // kComplaintInterval are printed.
    if (complainedOnce && now - lastComplaint < kComplaintInterval) return;
    complainedOnce = true;
    lastComplaint = now;
    complain("mixquill: OSC " + Shown(address) + " ignored: " + why);
}

void OscDispatcher::HandlePacket(const Peer& from, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Handles every message at once, in order; Turns spreads the same messages over several turns
    // instead.
    for (const Element& e : Split(data, size)) HandleMessage(from, bytes + e.offset, e.size);
}

std::vector<OscDispatcher::Element> OscDispatcher::Split(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    struct Walk {
        size_t offset, size;
        int depth;
    };
    std::vector<Element> messages;
    std::vector<Walk> stack{{0, size, 0}};
    while (!stack.empty()) {
        const Walk w = stack.back();
        stack.pop_back();
        const uint8_t* p = bytes + w.offset;
        // A bundle is its 8-byte tag with the NUL and an 8-byte time tag, which is not read, so
        // bundled messages run at once. Anything else, short input included, counts as one message
        // and is checked when decoded.
        if (w.size >= 16 && std::memcmp(p, "#bundle", 8) == 0) {
            if (w.depth >= kMaxBundleDepth) {
                Ignore("#bundle", "bundles nested too deep");
                continue;
            }
            // After the tag and the time tag: elements, each its size in a
            // big-endian 32-bit word and its bytes. Taken at once, in order.
            std::vector<Walk> elements;
            size_t at = 16;
            bool whole = true;
            while (at < w.size) {
                if (w.size - at < 4) {
                    whole = false;
                    break;
                }
                const uint32_t length = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 |
                                        uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]);
                at += 4;
                // Written as a subtraction so a huge length cannot overflow the check. Example: at
                // 16, a word of 20 takes bytes 20..39 and the next word is read at 40.
                if (length == 0 || length % 4 != 0 || length > w.size - at) {
                    whole = false;
                    break;
                }
                elements.push_back({w.offset + at, length, w.depth + 1});
                at += length;
            }
            // Elements read before the fault are still handled.
            if (!whole) Ignore("#bundle", "malformed bundle");
            // Pushed in reverse so they pop in order, keeping depth-first document order.
            for (auto e = elements.rbegin(); e != elements.rend(); ++e) stack.push_back(*e);
            continue;
        }
        messages.push_back({w.offset, w.size});
    }
    return messages;
}

void OscDispatcher::HandleMessage(const Peer& from, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The address as far as it goes, to name the packet in a complaint.
    const auto named = [&] {
        const auto* start = reinterpret_cast<const char*>(bytes);
        // strnlen keeps an address without a NUL within the message's bytes.
        return std::string(start, strnlen(start, size));
    };
    std::vector<uint8_t> copy(bytes, bytes + size);
    int result = 0;
    lo_message m = copy.empty() ? nullptr : lo_message_deserialise(copy.data(), copy.size(), &result);
    if (!m) {
        Ignore(size ? named() : std::string("(empty)"), "malformed packet");
        return;
    }
    const std::string path = named();
    const char* types = lo_message_get_types(m);
    if (!types) types = "";
    // A type string that disagrees with the argument count is refused before any argument is read.
    if (int(std::strlen(types)) != lo_message_get_argc(m))
        Ignore(path, "malformed arguments");
    else
        Dispatch(from, path, types, reinterpret_cast<void**>(lo_message_get_argv(m)));
    // Freed only after Dispatch, because string arguments are views into this message.
    lo_message_free(m);
}

void OscDispatcher::Dispatch(const Peer& from, const std::string& path, const char* types,
                             void** argv) {
    // The control addresses are matched before the address table, and each checks its own
    // arguments.
    if (path == "/subscribe") return Subscribe(from, types, argv, false);
    if (path == "/subscribe/meters") return Subscribe(from, types, argv, true);
    if (path == "/unsubscribe") return Unsubscribe(from, types, argv);
    if (path == "/sync") {
        if (*types) return Ignore(path, "takes no arguments");
        return Sync(from);
    }
    Target target;
    if (!ParseTarget(model.Model(), path, target)) return Ignore(path, "unknown address");
    HandleTarget(from, path, target, types, argv);
}

bool OscDispatcher::HandleTarget(const Peer& from, const std::string& path, const Target& t,
                                 const char* types, void** argv) {
    // No arguments means a query, answered with the current value, even for /desk/connected.
    if (*types == '\0') {
        SendValue(from, t);
        return true;
    }
    const ValueType type = TypeOf(t.what);
    const char wanted = type == ValueType::String ? 's' : type == ValueType::Float ? 'f' : 'i';
    if (t.what == Target::What::Connected) {
        Ignore(path, "is only asked for");
        return false;
    }
    // Exactly one argument of the address's own tag, with no conversion: an int sent to a gain is
    // refused with "wants one float".
    if (types[0] != wanted || types[1] != '\0') {
        Ignore(path, wanted == 'f' ? "wants one float" : wanted == 'i' ? "wants one int" : "wants one string");
        return false;
    }
    const OscValue arg = ReadOscArg(types[0], argv[0]);
    Value value;
    if (wanted == 's') value = std::string(std::get<std::string_view>(arg));
    else if (wanted == 'f') value = std::get<float>(arg);
    else value = std::get<int32_t>(arg);
    // Sets the origin that Apply leaves to its caller, for as long as Apply runs.
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Remote);
    if (const char* why = Apply(model, t, value)) {
        Ignore(path, why);
        return false;
    }
    return true;
}

void OscDispatcher::SendValue(const Peer& to, const Target& t) {
    // Over budget, the answer is dropped without a complaint; the budget counts it.
    if (!Spend(to)) return;
    Message m;
    AddValue(model, t, m.m);
    SendMessage(send, to, PathOf(t), m.m);
}

void OscDispatcher::Subscribe(const Peer& from, const char* types, void** argv, bool meters) {
    Peer peer = from;
    if (std::strcmp(types, "i") == 0) {
        const int32_t port = std::get<int32_t>(ReadOscArg('i', argv[0]));
        // Port 0 and ports above 65535 are refused.
        if (port < 1 || port > 65535) return Ignore(meters ? "/subscribe/meters" : "/subscribe", "no such port");
        peer.port = uint16_t(port);
    } else if (*types) {
        return Ignore(meters ? "/subscribe/meters" : "/subscribe", "takes no arguments or a port");
    }
    if (peer.port != from.port && !from.Loopback()) {
        // Another port would send the feedback where the sender does not
        // listen: only a process on this machine may name one.
        Ignore(meters ? "/subscribe/meters" : "/subscribe", "a port counts only from this machine");
        peer.port = from.port;
    }
    // Pruning first frees the slots of expired subscriptions before the limit is checked.
    Prune();
    const auto expires = Now() + kSubscriptionLife;
    for (Subscriber& s : subscribers)
        if (s.peer == peer) {
            s.expires = expires;
            // A renewal extends the life; meters, once asked for, stay on through later plain
            // subscribes.
            s.meters = s.meters || meters;
            return;
        }
    if (subscribers.size() >= kMaxSubscribers)
        return Ignore(meters ? "/subscribe/meters" : "/subscribe", "subscribers full");
    subscribers.push_back({peer, expires, meters});
}

void OscDispatcher::Unsubscribe(const Peer& from, const char* types, void** argv) {
    Peer peer = from;
    // Here the port is clamped, not refused, and only a loopback sender's choice counts; removing
    // nothing is not an error.
    if (std::strcmp(types, "i") == 0)
        peer.port = uint16_t(std::clamp(std::get<int32_t>(ReadOscArg('i', argv[0])), 0, 65535));
    else if (*types)
        return Ignore("/unsubscribe", "takes no arguments or a port");
    if (!from.Loopback()) peer.port = from.port;
    std::erase_if(subscribers, [&](const Subscriber& s) { return s.peer == peer; });
}

void OscDispatcher::Unreachable(const Peer& to) {
    std::erase_if(subscribers, [&](const Subscriber& s) { return s.peer == to; });
}

bool OscDispatcher::Spend(const Peer& to, double keep) {
    const auto now = Now();
    // A budget holds one whole /sync at most.
    const double burst = double(SyncMessageCount());
    const bool subscribed = std::any_of(subscribers.begin(), subscribers.end(),
                                        [&](const Subscriber& s) { return s.peer == to; });
    Budget* budget = &shared;
    // A peer that has a budget keeps it after its subscription ends, until Prune drops it; a
    // subscribed peer without one gets a full one; any other peer draws on the shared budget.
    if (auto found = budgets.find(to); found != budgets.end())
        budget = &found->second;
    else if (subscribed)
        budget = &budgets.emplace(to, Budget{burst, now, 0}).first->second;
    // Feedback and meters pass kAnswerReserve as `keep`, so they stop while that many tokens are
    // still left for answers.
    return budget->Spend(burst, kAnswerRate, now, keep);
}

void OscDispatcher::Prune() {
    const auto now = Now();
    std::erase_if(subscribers, [now](const Subscriber& s) { return s.expires <= now; });
    // A former subscriber's budget is kept until it is whole again, so a
    // new subscription does not start a spent one afresh.
    const double burst = double(SyncMessageCount());
    std::erase_if(budgets, [&](const auto& entry) {
        if (std::any_of(subscribers.begin(), subscribers.end(),
                        [&](const Subscriber& s) { return s.peer == entry.first; }))
            return false;
        // Refilled on a copy only to see whether it is whole; the stored budget is left as it was.
        Budget whole = entry.second;
        whole.Refill(burst, kAnswerRate, now);
        return whole.tokens >= burst;
    });
}

std::vector<Subscriber> OscDispatcher::Subscribers() {
    Prune();
    std::vector<Subscriber> now = subscribers;
    for (Subscriber& s : now)
        if (auto found = budgets.find(s.peer); found != budgets.end()) s.dropped = found->second.dropped;
    return now;
}

// Must match what AllTargets yields: 8 inputs, 4 pipes and 6 busses give 240 + 20 + 18 + 2 = 280.
size_t OscDispatcher::SyncMessageCount() const {
    const ModelInfo& info = model.Model();
    const auto inputs = size_t(mixer::ChannelCount(info, NameKind::Input));
    const auto pipes = size_t(mixer::ChannelCount(info, NameKind::Pipe));
    const auto busses = size_t(mixer::ChannelCount(info, NameKind::Bus));
    // As Sync sends them: five per monitor cell, a gain and a mute per pipe
    // and bus, the names, the pair and the connection.
    return inputs * busses * 5 + (pipes + busses) * 2 + inputs + pipes + busses + 2;
}

void OscDispatcher::Sync(const Peer& to) {
    const auto now = Now();
    // Entries older than kSyncInterval are dropped first, so a sender gets at most one /sync per
    // interval and at most kMaxSyncSenders senders are answered within one.
    std::erase_if(syncs, [&](const auto& entry) { return now - entry.second >= kSyncInterval; });
    if (syncs.contains(to)) return Ignore("/sync", "answered at most once a second");
    if (syncs.size() >= kMaxSyncSenders) return Ignore("/sync", "too many senders this second");
    syncs.emplace(to, now);
    // Each value goes through SendValue, so a budget that is less than full cuts the /sync short.
    for (const Target& t : AllTargets(model.Model())) SendValue(to, t);
}

void OscDispatcher::Feedback(const Change& change) {
    // Runs on every model change through the subscription made in the constructor.
    Prune();
    if (subscribers.empty()) return;
    const std::vector<Target> targets = TargetsOf(change);
    for (const Target& target : targets) {
        Message m;
        // A cell change carries its value, which is sent instead of reading the cell back; each
        // target is encoded once for all subscribers.
        AddValue(model, target, m.m, change.kind == Change::Kind::Cell ? &change.value : nullptr);
        const std::string path = PathOf(target);
        for (const Subscriber& s : subscribers)
            if (Spend(s.peer, kAnswerReserve)) SendMessage(send, s.peer, path, m.m);
    }
}

void OscDispatcher::MetersPolled(const uint8_t* reply) {
    if (!reply) return;
    Prune();
    const bool anyone = std::any_of(subscribers.begin(), subscribers.end(),
                                    [](const Subscriber& s) { return s.meters; });
    if (!anyone) return;
    const auto now = Now();
    // A sliding one-second window of sends: polls beyond kMaxMetersPerSecond within it send
    // nothing.
    while (!meterTimes.empty() && now - meterTimes.front() >= std::chrono::seconds(1))
        meterTimes.pop_front();
    if (meterTimes.size() >= kMaxMetersPerSecond) return;
    meterTimes.push_back(now);
    const ModelInfo& info = model.Model();
    const auto busses = uint32_t(mixer::ChannelCount(info, NameKind::Bus));
    const auto inputs = uint32_t(mixer::ChannelCount(info, NameKind::Input));
    Message m;
    // One /meters message, inputs first and then busses, while the reply's words hold the busses
    // first: with 2 busses and 3 inputs the floats come from words 2, 3 and 4, then 0 and 1.
    for (uint32_t i = 0; i < inputs; ++i)
        lo_message_add_float(m.m, MeterDb(int32_t(wire::GetWord(reply + wire::meters::kValues, busses + i))));
    for (uint32_t b = 0; b < busses; ++b)
        lo_message_add_float(m.m, MeterDb(int32_t(wire::GetWord(reply + wire::meters::kValues, b))));
    for (const Subscriber& s : subscribers)
        if (s.meters && Spend(s.peer, kAnswerReserve)) SendMessage(send, s.peer, "/meters", m.m);
}

}  // namespace remote
