#include "console/remote/oscdispatcher.h"

#include <lo/lo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/mixer/gangrule.h"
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

// ---------------------------------------------------------------- values

double BottomDb() { return gain::ExactDbOfValue(gain::kMinValue); }

float DbOfLinear(int32_t linear) {
    if (linear <= 0) return kOffDb;
    return float(gain::ExactDbOfLinear(linear));
}

// Gains above the desk's top (0 dB) are out of range; at or below the
// fader's bottom the gain is off.
bool LinearOfRemoteDb(float db, int32_t& linear) {
    if (std::isnan(db) || db > 0.0f) return false;
    linear = db <= BottomDb() ? 0 : gain::LinearOfDb(db);
    return true;
}

// The fader value (kMinValue..kMaxValue, with fractions) that shows `linear`.
double ValueOfLinear(int32_t linear) {
    if (linear <= 0) return gain::kMinValue;
    return std::min<double>(gain::ExactValueOfDb(gain::ExactDbOfLinear(linear)), gain::kMaxValue);
}

int32_t LinearOfValue(double value) {
    if (value <= gain::kMinValue) return 0;
    return gain::LinearOfDb(gain::ExactDbOfValue(value));
}

float TravelOfLinear(int32_t linear) {
    return float((ValueOfLinear(linear) - gain::kMinValue) / (gain::kMaxValue - gain::kMinValue));
}

// 0 (left) .. 127 (centre) .. 255 (right) as -1 .. 0 .. +1.
float PanOfValue(int32_t pan) {
    return pan <= 127 ? float(pan - 127) / 127.0f : float(pan - 127) / 128.0f;
}

int32_t ValueOfPan(float pan) {
    return int32_t(std::lround(127.0 + double(pan) * (pan < 0 ? 127.0 : 128.0)));
}

float MeterDb(int32_t word) {
    if (word <= 0) return kOffDb;
    return std::max(kOffDb, float(20.0 * std::log10(double(word) / meters::kFullScale)));
}

// ---------------------------------------------------------------- addresses

// A strict 1-based number within 1..count: digits only, no leading zero.
bool ParseNumber(std::string_view text, int count, int& zeroBased) {
    if (text.empty() || text.size() > 3 || text[0] == '0') return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > count) return false;
    zeroBased = n - 1;
    return true;
}

std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty() || path[0] != '/') return parts;
    path.remove_prefix(1);
    while (true) {
        const size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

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
    void* data = lo_message_serialise(m, path.c_str(), nullptr, &size);
    if (data) {
        send(to, data, size);
        std::free(data);
    }
}

struct Message {
    lo_message m = lo_message_new();
    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    ~Message() { lo_message_free(m); }
};

}  // namespace

// What an address names.
struct OscDispatcher::Target {
    enum class What : uint8_t { Gain, Fader, Pan, Switch, Name, Pair, Connected };
    What what = What::Gain;
    Cell cell{};
    NameKind nameKind = NameKind::Input;
    int index = 0;
};

namespace {

using What = OscDispatcher::Target::What;

bool ParseTarget(const mixer::MixerModel& model, std::string_view path,
                 OscDispatcher::Target& target) {
    const ModelInfo& info = model.Model();
    const std::vector<std::string_view> p = Split(path);
    const int inputs = mixer::ChannelCount(info, NameKind::Input);
    const int pipes = mixer::ChannelCount(info, NameKind::Pipe);
    const int busses = mixer::ChannelCount(info, NameKind::Bus);
    int channel = 0;
    int bus = 0;
    if (p.size() == 2 && p[0] == "desk") {
        if (p[1] == "pair") target.what = What::Pair;
        else if (p[1] == "connected") target.what = What::Connected;
        else return false;
        return true;
    }
    if (p.size() == 5 && p[0] == "input" && p[2] == "bus") {
        if (!ParseNumber(p[1], inputs, channel) || !ParseNumber(p[3], busses, bus)) return false;
        const std::string_view leaf = p[4];
        Param param;
        if (leaf == "gain" || leaf == "fader") param = Param::MonitorGain;
        else if (leaf == "pan") param = Param::MonitorPan;
        else if (leaf == "mute") param = Param::MonitorMute;
        else if (leaf == "solo") param = Param::MonitorSolo;
        else return false;
        target.what = leaf == "gain"    ? What::Gain
                      : leaf == "fader" ? What::Fader
                      : leaf == "pan"   ? What::Pan
                                        : What::Switch;
        target.cell = {param, uint16_t(channel), uint16_t(bus)};
        return true;
    }
    if (p.size() != 3) return false;
    NameKind kind;
    int count = 0;
    if (p[0] == "input") kind = NameKind::Input, count = inputs;
    else if (p[0] == "pipe") kind = NameKind::Pipe, count = pipes;
    else if (p[0] == "bus") kind = NameKind::Bus, count = busses;
    else return false;
    if (!ParseNumber(p[1], count, channel)) return false;
    if (p[2] == "name") {
        target.what = What::Name;
        target.nameKind = kind;
        target.index = channel;
        return true;
    }
    if (kind == NameKind::Input) return false;
    const bool pipe = kind == NameKind::Pipe;
    if (p[2] == "gain") {
        target.what = What::Gain;
        target.cell = {pipe ? Param::PipeGain : Param::BusGain, uint16_t(channel), 0};
        return true;
    }
    if (p[2] == "mute") {
        target.what = What::Switch;
        target.cell = {pipe ? Param::PipeMute : Param::BusMute, uint16_t(channel), 0};
        return true;
    }
    return false;
}

std::string PathOf(const Cell& cell, What what) {
    const std::string c = std::to_string(cell.channel + 1);
    std::string leaf;
    switch (cell.param) {
        case Param::MonitorGain: leaf = what == What::Fader ? "fader" : "gain"; break;
        case Param::MonitorPan: leaf = "pan"; break;
        case Param::MonitorMute:
        case Param::PipeMute:
        case Param::BusMute: leaf = "mute"; break;
        case Param::MonitorSolo: leaf = "solo"; break;
        case Param::PipeGain:
        case Param::BusGain: leaf = "gain"; break;
    }
    if (mixer::IsMonitor(cell.param))
        return "/input/" + c + "/bus/" + std::to_string(cell.bus + 1) + "/" + leaf;
    return (cell.param == Param::PipeGain || cell.param == Param::PipeMute ? "/pipe/" : "/bus/") +
           c + "/" + leaf;
}

std::string NamePath(NameKind kind, int index) {
    static const char* const kKinds[] = {"/input/", "/pipe/", "/bus/"};
    return kKinds[int(kind)] + std::to_string(index + 1) + "/name";
}

std::string PathOf(const OscDispatcher::Target& t) {
    switch (t.what) {
        case What::Name: return NamePath(t.nameKind, t.index);
        case What::Pair: return "/desk/pair";
        case What::Connected: return "/desk/connected";
        default: return PathOf(t.cell, t.what);
    }
}

// The value the model holds, read from the interface when not yet known.
int32_t Current(mixer::MixerModel& model, const Cell& cell) {
    return model.Known(cell) ? model.Value(cell) : model.Read(cell);
}

// Adds the value of `t` to `m`, as the cell's value `value` when given.
void AddValue(mixer::MixerModel& model, const OscDispatcher::Target& t, lo_message m,
              const int32_t* value = nullptr) {
    const auto cellValue = [&] { return value ? *value : Current(model, t.cell); };
    switch (t.what) {
        case What::Gain: lo_message_add_float(m, DbOfLinear(cellValue())); return;
        case What::Fader: lo_message_add_float(m, TravelOfLinear(cellValue())); return;
        case What::Pan: lo_message_add_float(m, PanOfValue(cellValue())); return;
        case What::Switch: lo_message_add_int32(m, cellValue() != 0 ? 1 : 0); return;
        case What::Name:
            lo_message_add_string(m, model.Name(t.nameKind, t.index).c_str());
            return;
        case What::Pair: lo_message_add_int32(m, model.DisplayedBus() / 2 + 1); return;
        case What::Connected: lo_message_add_int32(m, model.Online() ? 1 : 0); return;
    }
}

}  // namespace

OscDispatcher::OscDispatcher(mixer::MixerModel& m, Sender s, Clock c, Complainer k)
    : model(m), send(std::move(s)), clock(std::move(c)), complain(std::move(k)) {
    if (!complain)
        complain = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    subscription = model.Subscribe([this](const Change& change) { Feedback(change); });
    shared = {double(SyncMessageCount()), Now(), 0};
}

std::chrono::steady_clock::time_point OscDispatcher::Now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

void OscDispatcher::Ignore(const std::string& address, const char* why) {
    ++ignored;
    const auto now = Now();
    if (complainedOnce && now - lastComplaint < kComplaintInterval) return;
    complainedOnce = true;
    lastComplaint = now;
    complain("mixquill: OSC " + Shown(address) + " ignored: " + why);
}

void OscDispatcher::HandlePacket(const Peer& from, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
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
                if (length == 0 || length % 4 != 0 || length > w.size - at) {
                    whole = false;
                    break;
                }
                elements.push_back({w.offset + at, length, w.depth + 1});
                at += length;
            }
            if (!whole) Ignore("#bundle", "malformed bundle");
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
    if (int(std::strlen(types)) != lo_message_get_argc(m))
        Ignore(path, "malformed arguments");
    else
        Dispatch(from, path, types, reinterpret_cast<void**>(lo_message_get_argv(m)));
    lo_message_free(m);
}

void OscDispatcher::Dispatch(const Peer& from, const std::string& path, const char* types,
                             void** argv) {
    if (path == "/subscribe") return Subscribe(from, types, argv, false);
    if (path == "/subscribe/meters") return Subscribe(from, types, argv, true);
    if (path == "/unsubscribe") return Unsubscribe(from, types, argv);
    if (path == "/sync") {
        if (*types) return Ignore(path, "takes no arguments");
        return Sync(from);
    }
    Target target;
    if (!ParseTarget(model, path, target)) return Ignore(path, "unknown address");
    HandleTarget(from, path, target, types, argv);
}

bool OscDispatcher::HandleTarget(const Peer& from, const std::string& path, const Target& t,
                                 const char* types, void** argv) {
    if (*types == '\0') {
        SendValue(from, t);
        return true;
    }
    const char wanted = t.what == What::Name ? 's'
                        : t.what == What::Gain || t.what == What::Fader || t.what == What::Pan
                            ? 'f'
                            : 'i';
    if (t.what == What::Connected) {
        Ignore(path, "is only asked for");
        return false;
    }
    if (types[0] != wanted || types[1] != '\0') {
        Ignore(path, wanted == 'f' ? "wants one float" : wanted == 'i' ? "wants one int" : "wants one string");
        return false;
    }
    const OscValue value = ReadOscArg(types[0], argv[0]);
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Remote);
    switch (t.what) {
        case What::Name: {
            const std::string name(std::get<std::string_view>(value));
            if (name.size() > session::kNameChars) {
                Ignore(path, "name too long");
                return false;
            }
            model.SetName(t.nameKind, t.index, name.c_str());
            return true;
        }
        case What::Pair: {
            const int32_t pair = std::get<int32_t>(value);
            if (pair < 1 || pair > mixer::ChannelCount(model.Model(), NameKind::Bus) / 2) {
                Ignore(path, "no such pair");
                return false;
            }
            model.SelectBus(uint16_t((pair - 1) * 2));
            return true;
        }
        default: break;
    }
    if (!model.Online() || !model.Device()) {
        Ignore(path, "the interface is offline");
        return false;
    }
    if (t.what == What::Switch) {
        const int32_t on = std::get<int32_t>(value);
        if (on != 0 && on != 1) {
            Ignore(path, "wants 0 or 1");
            return false;
        }
        model.Write(t.cell, on);
        // The partner takes this state, as the desk's gang does.
        if (const auto partner = mixer::GangPartner(model, t.cell)) model.Write(*partner, on);
        return true;
    }
    const float f = std::get<float>(value);
    if (t.what == What::Pan) {
        if (!(f >= -1.0f && f <= 1.0f)) {
            Ignore(path, "out of range");
            return false;
        }
        model.Write(t.cell, ValueOfPan(f));
        return true;
    }
    int32_t linear = 0;
    if (t.what == What::Fader) {
        if (!(f >= 0.0f && f <= 1.0f)) {
            Ignore(path, "out of range");
            return false;
        }
        linear = LinearOfValue(gain::kMinValue + double(f) * (gain::kMaxValue - gain::kMinValue));
    } else if (!LinearOfRemoteDb(f, linear)) {
        Ignore(path, "out of range");
        return false;
    }
    // The partner moves by the same step in fader value, as the desk's gang
    // moves it, its offset kept.
    const auto partner = mixer::GangPartner(model, t.cell);
    const double before = partner ? ValueOfLinear(Current(model, t.cell)) : 0;
    const double to = ValueOfLinear(linear);
    model.Write(t.cell, linear);
    if (partner) {
        const double moved = gain::PartnerValue(ValueOfLinear(Current(model, *partner)), before, to);
        model.Write(*partner, LinearOfValue(moved));
    }
    return true;
}

void OscDispatcher::SendValue(const Peer& to, const Target& t) {
    if (!Spend(to)) return;
    Message m;
    AddValue(model, t, m.m);
    SendMessage(send, to, PathOf(t), m.m);
}

void OscDispatcher::Subscribe(const Peer& from, const char* types, void** argv, bool meters) {
    Peer peer = from;
    if (std::strcmp(types, "i") == 0) {
        const int32_t port = std::get<int32_t>(ReadOscArg('i', argv[0]));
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
    Prune();
    const auto expires = Now() + kSubscriptionLife;
    for (Subscriber& s : subscribers)
        if (s.peer == peer) {
            s.expires = expires;
            s.meters = s.meters || meters;
            return;
        }
    if (subscribers.size() >= kMaxSubscribers)
        return Ignore(meters ? "/subscribe/meters" : "/subscribe", "subscribers full");
    subscribers.push_back({peer, expires, meters});
}

void OscDispatcher::Unsubscribe(const Peer& from, const char* types, void** argv) {
    Peer peer = from;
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

namespace {

void Refill(Budget& budget, double burst, std::chrono::steady_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - budget.refilled).count();
    if (seconds > 0) budget.tokens = std::min(burst, budget.tokens + seconds * kAnswerRate);
    budget.refilled = now;
}

}  // namespace

bool OscDispatcher::Spend(const Peer& to, double keep) {
    const auto now = Now();
    const double burst = double(SyncMessageCount());
    const bool subscribed = std::any_of(subscribers.begin(), subscribers.end(),
                                        [&](const Subscriber& s) { return s.peer == to; });
    Budget* budget = &shared;
    if (auto found = budgets.find(to); found != budgets.end())
        budget = &found->second;
    else if (subscribed)
        budget = &budgets.emplace(to, Budget{burst, now, 0}).first->second;
    Refill(*budget, burst, now);
    if (budget->tokens < 1 + keep) {
        ++budget->dropped;
        return false;
    }
    budget->tokens -= 1;
    return true;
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
        Budget whole = entry.second;
        Refill(whole, burst, now);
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
    std::erase_if(syncs, [&](const auto& entry) { return now - entry.second >= kSyncInterval; });
    if (syncs.contains(to)) return Ignore("/sync", "answered at most once a second");
    if (syncs.size() >= kMaxSyncSenders) return Ignore("/sync", "too many senders this second");
    syncs.emplace(to, now);
    const ModelInfo& info = model.Model();
    const int inputs = mixer::ChannelCount(info, NameKind::Input);
    const int pipes = mixer::ChannelCount(info, NameKind::Pipe);
    const int busses = mixer::ChannelCount(info, NameKind::Bus);
    Target t;
    for (int i = 0; i < inputs; ++i)
        for (int b = 0; b < busses; ++b)
            for (auto [param, what] : {std::pair{Param::MonitorGain, What::Gain},
                                       std::pair{Param::MonitorGain, What::Fader},
                                       std::pair{Param::MonitorPan, What::Pan},
                                       std::pair{Param::MonitorMute, What::Switch},
                                       std::pair{Param::MonitorSolo, What::Switch}}) {
                t.what = what;
                t.cell = {param, uint16_t(i), uint16_t(b)};
                SendValue(to, t);
            }
    for (int kind = 0; kind < 2; ++kind)
        for (int c = 0; c < (kind == 0 ? pipes : busses); ++c) {
            t.cell = {kind == 0 ? Param::PipeGain : Param::BusGain, uint16_t(c), 0};
            t.what = What::Gain;
            SendValue(to, t);
            t.cell.param = kind == 0 ? Param::PipeMute : Param::BusMute;
            t.what = What::Switch;
            SendValue(to, t);
        }
    t.what = What::Name;
    for (auto [kind, count] : {std::pair{NameKind::Input, inputs}, std::pair{NameKind::Pipe, pipes},
                               std::pair{NameKind::Bus, busses}})
        for (int c = 0; c < count; ++c) {
            t.nameKind = kind;
            t.index = c;
            SendValue(to, t);
        }
    t.what = What::Pair;
    SendValue(to, t);
    t.what = What::Connected;
    SendValue(to, t);
}

void OscDispatcher::Feedback(const Change& change) {
    Prune();
    if (subscribers.empty()) return;
    std::vector<Target> targets;
    Target t;
    switch (change.kind) {
        case Change::Kind::Cell:
            t.cell = change.cell;
            if (change.cell.param == Param::MonitorGain || change.cell.param == Param::PipeGain ||
                change.cell.param == Param::BusGain) {
                t.what = What::Gain;
                targets.push_back(t);
                if (change.cell.param == Param::MonitorGain) {
                    t.what = What::Fader;
                    targets.push_back(t);
                }
            } else {
                t.what = change.cell.param == Param::MonitorPan ? What::Pan : What::Switch;
                targets.push_back(t);
            }
            break;
        case Change::Kind::Name:
            t.what = What::Name;
            t.nameKind = change.nameKind;
            t.index = change.index;
            targets.push_back(t);
            break;
        case Change::Kind::DisplayedBus:
            t.what = What::Pair;
            targets.push_back(t);
            break;
        case Change::Kind::Connection:
            t.what = What::Connected;
            targets.push_back(t);
            break;
        default: return;
    }
    for (const Target& target : targets) {
        Message m;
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
    while (!meterTimes.empty() && now - meterTimes.front() >= std::chrono::seconds(1))
        meterTimes.pop_front();
    if (meterTimes.size() >= kMaxMetersPerSecond) return;
    meterTimes.push_back(now);
    const ModelInfo& info = model.Model();
    const auto busses = uint32_t(mixer::ChannelCount(info, NameKind::Bus));
    const auto inputs = uint32_t(mixer::ChannelCount(info, NameKind::Input));
    Message m;
    for (uint32_t i = 0; i < inputs; ++i)
        lo_message_add_float(m.m, MeterDb(int32_t(wire::GetWord(reply + wire::meters::kValues, busses + i))));
    for (uint32_t b = 0; b < busses; ++b)
        lo_message_add_float(m.m, MeterDb(int32_t(wire::GetWord(reply + wire::meters::kValues, b))));
    for (const Subscriber& s : subscribers)
        if (s.meters && Spend(s.peer, kAnswerReserve)) SendMessage(send, s.peer, "/meters", m.m);
}

}  // namespace remote
