/*
 * Translates between slash-separated text addresses and mixer cells, in both directions.
 * CellOfAddress splits the address into parts, checks each 1-based number against the model's
 * channel counts, and maps the last part to a Param. AddressOfCell builds the same form back, so
 * an address survives the round trip, except that a monitor "gain" comes back as "fader".
 */
#include "console/midi/learntarget.h"

#include <vector>

#include "console/mixer/gangrule.h"

namespace midi {

using mixer::Cell;
using mixer::NameKind;
using mixer::Param;

namespace {

// Returns the pieces between slashes after the leading one; an empty address, or one not starting
// with '/', gives no parts. For example "/pipe/2/" gives {"pipe", "2", ""}, and the empty last
// piece then fails every later match.
std::vector<std::string> Parts(const std::string& address) {
    std::vector<std::string> parts;
    if (address.empty() || address[0] != '/') return parts;
    size_t at = 1;
    while (true) {
        const size_t slash = address.find('/', at);
        parts.push_back(address.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return parts;
}

// A 1-based number within 1..count, no leading zero: zero-based.
std::optional<uint16_t> Number(const std::string& text, int count) {
    // At most three digits keeps n within 999. The leading-zero test rejects both "0" and "01", so
    // n is never 0 and n - 1 never wraps. For example "12" with count 16 gives 11.
    if (text.empty() || text.size() > 3 || text[0] == '0') return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > count) return std::nullopt;
    return uint16_t(n - 1);
}

}  // namespace

std::optional<Cell> CellOfAddress(const ModelInfo& model, const std::string& address) {
    const auto p = Parts(address);
    const int inputs = mixer::ChannelCount(model, NameKind::Input);
    const int pipes = mixer::ChannelCount(model, NameKind::Pipe);
    const int busses = mixer::ChannelCount(model, NameKind::Bus);
    // Monitor addresses have five parts. For example "/input/3/bus/2/pan" becomes Cell{MonitorPan,
    // 2, 1}.
    if (p.size() == 5 && p[0] == "input" && p[2] == "bus") {
        const auto input = Number(p[1], inputs), bus = Number(p[3], busses);
        if (!input || !bus) return std::nullopt;
        const std::string& leaf = p[4];
        Param param;
        if (leaf == "fader" || leaf == "gain") param = Param::MonitorGain;
        else if (leaf == "pan") param = Param::MonitorPan;
        else if (leaf == "mute") param = Param::MonitorMute;
        else if (leaf == "solo") param = Param::MonitorSolo;
        else return std::nullopt;
        return Cell{param, *input, *bus};
    }
    // Everything else must be a three-part pipe or bus address, numbered against that kind's own
    // count.
    if (p.size() != 3 || (p[0] != "pipe" && p[0] != "bus")) return std::nullopt;
    const bool pipe = p[0] == "pipe";
    const auto channel = Number(p[1], pipe ? pipes : busses);
    if (!channel) return std::nullopt;
    // Pipe and bus cells carry 0 in their bus field.
    if (p[2] == "gain") return Cell{pipe ? Param::PipeGain : Param::BusGain, *channel, 0};
    if (p[2] == "mute") return Cell{pipe ? Param::PipeMute : Param::BusMute, *channel, 0};
    return std::nullopt;
}

std::string AddressOfCell(const Cell& cell) {
    const std::string c = std::to_string(cell.channel + 1);
    // The monitor prefix is built for every param but used only by the four monitor cases; pipe
    // and bus cells number their channel with c.
    const std::string monitor = "/input/" + c + "/bus/" + std::to_string(cell.bus + 1);
    switch (cell.param) {
        case Param::MonitorGain: return monitor + "/fader";
        case Param::MonitorPan: return monitor + "/pan";
        case Param::MonitorMute: return monitor + "/mute";
        case Param::MonitorSolo: return monitor + "/solo";
        case Param::PipeGain: return "/pipe/" + c + "/gain";
        case Param::PipeMute: return "/pipe/" + c + "/mute";
        case Param::BusGain: return "/bus/" + c + "/gain";
        case Param::BusMute: return "/bus/" + c + "/mute";
    }
    // An unlisted param gives an empty string, which CellOfAddress rejects because it yields no
    // parts.
    return {};
}

}  // namespace midi
