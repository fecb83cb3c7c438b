/*
 * Maps remote address paths such as /input/N/bus/M/gain onto model targets and back. It converts
 * the model's integer values to the remote's units (dB, fader travel 0..1, pan −1..1, 0/1
 * switches) and back again. ParseTarget and PathOf are inverse to each other, ValueOf answers
 * reads and Apply carries out writes through MixerModel, moving a gang partner the way the desk
 * does. AllTargets lists every address a model has, and TargetsOf turns an announced Change into
 * the addresses a remote must be told about. A cell the model does not know yet is read from the
 * interface the first time a remote asks for it.
 */
#include "console/remote/addresses.h"

#include <algorithm>
#include <cmath>

#include "console/mixer/gangrule.h"
#include "console/units/metertables.h"

namespace remote {

using mixer::Cell;
using mixer::Change;
using mixer::NameKind;
using mixer::Param;
using What = Target::What;

// ---------------------------------------------------------------- values

namespace {

// The bottom of the fader scale in dB. A remote dB at or below it becomes linear 0.
double BottomDb() { return gain::ExactDbOfValue(gain::kMinValue); }

// A strict 1-based number within 1..count: digits only, no leading zero.
bool ParseNumber(std::string_view text, int count, int& zeroBased) {
    // Rejects an empty string, more than three characters and a leading zero, so "0" and "01" both
    // fail and n is never 0. With count 10, "3" gives 2 and "12" fails.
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

// Anything not starting with '/' gives no parts. Empty segments are kept: "/a//b" gives "a", "",
// "b", and a trailing slash adds an empty last part, which no number or leaf then matches.
std::vector<std::string_view> SplitPath(std::string_view path) {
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

// Numbers in the path are 1-based. MonitorGain has two leaves, "fader" or "gain", and `what` picks
// between them.
std::string CellPath(const Cell& cell, What what) {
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
    // For example, (MonitorPan, channel 2, bus 5) becomes "/input/3/bus/6/pan".
    if (mixer::IsMonitor(cell.param))
        return "/input/" + c + "/bus/" + std::to_string(cell.bus + 1) + "/" + leaf;
    return (cell.param == Param::PipeGain || cell.param == Param::PipeMute ? "/pipe/" : "/bus/") +
           c + "/" + leaf;
}

std::string NamePath(NameKind kind, int index) {
    // Indexed by NameKind's underlying value, so the order must stay Input, Pipe, Bus.
    static const char* const kKinds[] = {"/input/", "/pipe/", "/bus/"};
    return kKinds[int(kind)] + std::to_string(index + 1) + "/name";
}

// The value the model holds, read from the interface when not yet known.
int32_t Current(mixer::MixerModel& model, const Cell& cell) {
    // Read sends a get request when online, so only the first query of an unknown cell costs an
    // exchange; after that the kept value answers.
    return model.Known(cell) ? model.Value(cell) : model.Read(cell);
}

}  // namespace

float DbOfLinear(int32_t linear) {
    // Zero or a negative linear value is off and reports kOffDb.
    if (linear <= 0) return kOffDb;
    return float(gain::ExactDbOfLinear(linear));
}

bool LinearOfRemoteDb(float db, int32_t& linear) {
    // NaN and anything above 0 dB are refused, while 0 dB itself is accepted.
    if (std::isnan(db) || db > 0.0f) return false;
    linear = db <= BottomDb() ? 0 : gain::LinearOfDb(db);
    return true;
}

double ValueOfLinear(int32_t linear) {
    // Clamped to kMaxValue, and linear 0 maps to the bottom of the scale.
    if (linear <= 0) return gain::kMinValue;
    return std::min<double>(gain::ExactValueOfDb(gain::ExactDbOfLinear(linear)), gain::kMaxValue);
}

int32_t LinearOfValue(double value) {
    if (value <= gain::kMinValue) return 0;
    return gain::LinearOfDb(gain::ExactDbOfValue(value));
}

// Normalises the fader value to 0..1 over kMinValue..kMaxValue.
float TravelOfLinear(int32_t linear) {
    return float((ValueOfLinear(linear) - gain::kMinValue) / (gain::kMaxValue - gain::kMinValue));
}

float PanOfValue(int32_t pan) {
    // 127 is centre, with 127 steps to its left and 128 to its right. So 0 gives −1, 127 gives 0
    // and 255 gives 1.
    return pan <= 127 ? float(pan - 127) / 127.0f : float(pan - 127) / 128.0f;
}

int32_t ValueOfPan(float pan) {
    // Inverse of PanOfValue, rounded: −1 gives 0, 0.5 gives 127 + 64 = 191, and 1 gives 255.
    return int32_t(std::lround(127.0 + double(pan) * (pan < 0 ? 127.0 : 128.0)));
}

float MeterDb(int32_t word) {
    if (word <= 0) return kOffDb;
    // Relative to the meter's full scale, so a word equal to kFullScale reads 0 dB. Anything
    // quieter than kOffDb is held at kOffDb.
    return std::max(kOffDb, float(20.0 * std::log10(double(word) / meters::kFullScale)));
}

// ---------------------------------------------------------------- addresses

ValueType TypeOf(What what) {
    // Switch, Pair and Connected travel as integers.
    switch (what) {
        case What::Gain:
        case What::Fader:
        case What::Pan: return ValueType::Float;
        case What::Name: return ValueType::String;
        default: return ValueType::Int;
    }
}

// Three path shapes are accepted: /desk/x with 2 parts, /input/N/bus/M/leaf with 5 parts, and
// /kind/N/leaf with 3 parts. Only the fields of the matched kind are written into `target`.
bool ParseTarget(const ModelInfo& info, std::string_view path, Target& target) {
    const std::vector<std::string_view> p = SplitPath(path);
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
        // "gain" and "fader" name the same cell; What decides whether values travel as dB or as
        // travel.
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
    // An input has no gain or mute of its own at this depth: its cells sit under /input/N/bus/M.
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

std::string PathOf(const Target& t) {
    switch (t.what) {
        case What::Name: return NamePath(t.nameKind, t.index);
        case What::Pair: return "/desk/pair";
        case What::Connected: return "/desk/connected";
        default: return CellPath(t.cell, t.what);
    }
}

Value ValueOf(mixer::MixerModel& model, const Target& t, const int32_t* value) {
    // A value given with an announced change is used as it is; otherwise the model's kept value is
    // used, or a fresh read.
    const auto cellValue = [&] { return value ? *value : Current(model, t.cell); };
    switch (t.what) {
        case What::Gain: return DbOfLinear(cellValue());
        case What::Fader: return TravelOfLinear(cellValue());
        case What::Pan: return PanOfValue(cellValue());
        case What::Switch: return int32_t(cellValue() != 0 ? 1 : 0);
        case What::Name: return model.Name(t.nameKind, t.index);
        // The displayed bus is the even bus of a pair, so bus 4 reports pair 3.
        case What::Pair: return int32_t(model.DisplayedBus() / 2 + 1);
        case What::Connected: return int32_t(model.Online() ? 1 : 0);
    }
    return int32_t(0);
}

// Returns null when accepted, or the text to send back. The Value must hold the type TypeOf gives
// for the target, or std::get throws.
const char* Apply(mixer::MixerModel& model, const Target& t, const Value& value) {
    switch (t.what) {
        case What::Connected: return "is only asked for";
        case What::Name: {
            const std::string& name = std::get<std::string>(value);
            // A name longer than kNameChars is refused rather than cut short.
            if (name.size() > session::kNameChars) return "name too long";
            model.SetName(t.nameKind, t.index, name.c_str());
            return nullptr;
        }
        case What::Pair: {
            const int32_t pair = std::get<int32_t>(value);
            // The pair count is the bus count halved with integer division, so 10 busses allow
            // pairs 1..5. SelectBus gets the pair's even bus.
            if (pair < 1 || pair > mixer::ChannelCount(model.Model(), NameKind::Bus) / 2)
                return "no such pair";
            model.SelectBus(uint16_t((pair - 1) * 2));
            return nullptr;
        }
        default: break;
    }
    // Names and the pair change only the model and so are handled above while offline. Cell writes
    // need an interface, and this check gives a reason where Write would only return false.
    if (!model.Online() || !model.Device()) return "the interface is offline";
    if (t.what == What::Switch) {
        const int32_t on = std::get<int32_t>(value);
        if (on != 0 && on != 1) return "wants 0 or 1";
        model.Write(t.cell, on);
        // The partner takes this state, as the desk's gang does.
        if (const auto partner = mixer::GangPartner(model, t.cell)) model.Write(*partner, on);
        return nullptr;
    }
    const float f = std::get<float>(value);
    if (t.what == What::Pan) {
        // Written as a negated range test so that NaN is refused as well.
        if (!(f >= -1.0f && f <= 1.0f)) return "out of range";
        model.Write(t.cell, ValueOfPan(f));
        return nullptr;
    }
    int32_t linear = 0;
    if (t.what == What::Fader) {
        if (!(f >= 0.0f && f <= 1.0f)) return "out of range";
        // Travel is spread linearly over the fader's value range before converting: f 0 gives
        // kMinValue and so linear 0, and f 1 gives kMaxValue.
        linear = LinearOfValue(gain::kMinValue + double(f) * (gain::kMaxValue - gain::kMinValue));
    } else if (!LinearOfRemoteDb(f, linear)) {
        return "out of range";
    }
    // The partner moves by the same step in fader value, as the desk's gang
    // moves it, its offset kept.
    const auto partner = mixer::GangPartner(model, t.cell);
    // Taken before the Write, because afterwards the model keeps the new value and the step the
    // partner must follow would be lost.
    const double before = partner ? ValueOfLinear(Current(model, t.cell)) : 0;
    const double to = ValueOfLinear(linear);
    model.Write(t.cell, linear);
    if (partner) {
        // The partner's set request goes out after this cell's, in the order the desk would send
        // them.
        const double moved = gain::PartnerValue(ValueOfLinear(Current(model, *partner)), before, to);
        model.Write(*partner, LinearOfValue(moved));
    }
    return nullptr;
}

// Order: for each input and each bus, five targets (gain and fader both on MonitorGain); then each
// pipe's, then each bus's gain and mute; then names by kind; then pair and connected. That makes 5
// × inputs × busses + 3 × (pipes + busses) + inputs + 2 targets.
std::vector<Target> AllTargets(const ModelInfo& info) {
    const int inputs = mixer::ChannelCount(info, NameKind::Input);
    const int pipes = mixer::ChannelCount(info, NameKind::Pipe);
    const int busses = mixer::ChannelCount(info, NameKind::Bus);
    std::vector<Target> all;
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
                all.push_back(t);
            }
    for (int kind = 0; kind < 2; ++kind)
        for (int c = 0; c < (kind == 0 ? pipes : busses); ++c) {
            t.cell = {kind == 0 ? Param::PipeGain : Param::BusGain, uint16_t(c), 0};
            t.what = What::Gain;
            all.push_back(t);
            t.cell.param = kind == 0 ? Param::PipeMute : Param::BusMute;
            t.what = What::Switch;
            all.push_back(t);
        }
    // Reset so that name targets do not carry the last bus cell.
    t = Target{};
    t.what = What::Name;
    for (auto [kind, count] : {std::pair{NameKind::Input, inputs}, std::pair{NameKind::Pipe, pipes},
                               std::pair{NameKind::Bus, busses}})
        for (int c = 0; c < count; ++c) {
            t.nameKind = kind;
            t.index = c;
            all.push_back(t);
        }
    t = Target{};
    t.what = What::Pair;
    all.push_back(t);
    t.what = What::Connected;
    all.push_back(t);
    return all;
}

std::vector<Target> TargetsOf(const Change& change) {
    std::vector<Target> targets;
    Target t;
    switch (change.kind) {
        // A gain change gives a Gain address and, for a monitor gain, a Fader address too, so
        // remotes following either one hear of it.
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
        // Gang, flags, clock, nominal levels, solo count and session name have no remote address
        // and give no targets.
        default: break;
    }
    return targets;
}

// Gives the same text as PairTitle(model, pair) with its default word "Out".
std::string PairName(const ModelInfo& model, int pair) {
    const int bus = 2 * pair;
    const bool analog = bus < model.analogOutputs;
    const int first = analog ? bus + 1 : bus - model.analogOutputs + 1;
    return std::string(analog ? "Analog" : "Digital") + " Out " + std::to_string(first) + "-" +
           std::to_string(first + 1);
}

}  // namespace remote
