/*
 * Parses and runs one `coralsim ctl` command against a ControlHost. RunControl looks the first
 * word up in kCommands, checks the exact word count, and resolves NAME to an Interface when the
 * command takes one. It then hands the remaining words to that command's handler. Each handler
 * validates its own numbers and answers with a status and text: Done (0), Refused (1) when the
 * simulator declines, or Usage (2) for malformed input.
 */
#include "sim/daemon/control.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "device/wire.h"
#include "sim/models.h"

namespace coralsim::daemon {

namespace {

// `iface` is null for commands without NAME (list, stop); every handler of a NAME command may use
// it without a check.
struct Args {
    ControlHost& host;
    Interface* iface;                 // the NAME argument, when the command has one
    std::vector<std::string> values;  // the arguments after NAME
};

// `values` is the exact number of words after NAME, enforced before `run` is called, so a handler
// may index values[0] to values[values-1] freely.
struct Command {
    const char* name;
    bool takesName;
    size_t values;  // arguments after NAME
    const char* usage;
    ControlReply (*run)(Args&);
};

// 65536 words print as 9 characters each, about 590 000 bytes, well under kMaxControlReplyBytes (4
// MiB).
constexpr int64_t kMaxFlashReadWords = 65536;

ControlReply Refused(const std::string& text) { return {kControlRefused, text}; }
ControlReply Usage(const std::string& text) { return {kControlUsage, text}; }
ControlReply Done(const std::string& text = {}) { return {kControlOk, text}; }

// A whole decimal or 0x-prefixed number within [low, high].
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    // An empty string would otherwise parse as 0 with `end` already at the terminator. Base 0 also
    // reads a leading 0 as octal, so "010" is 8; ERANGE and trailing characters are refused.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool ParseDb(const std::string& text, double& db) {
    // "off" stands in for a level of -1000 dB.
    if (text == "off") {
        db = -1000.0;
        return true;
    }
    char* end = nullptr;
    db = std::strtod(text.c_str(), &end);
    // The whole text must be consumed and a NaN result is refused.
    return !text.empty() && *end == '\0' && !std::isnan(db);
}

ControlReply BadNumber(const char* what, const std::string& text) {
    return Usage(std::string("bad ") + what + " \"" + text + "\"");
}

ControlReply List(Args& a) {
    std::string text;
    // One line per interface: its name, the model's short name, plugged or unplugged, and its
    // endpoint as the host reports it.
    for (Interface* iface : a.host.Interfaces()) {
        text += iface->Name() + " " + Traits(iface->GetModel()).shortName + " " +
                (iface->Plugged() ? "plugged" : "unplugged") + " " + a.host.EndpointOf(*iface) + "\n";
    }
    return Done(text);
}

ControlReply State(Args& a) { return Done(a.iface->StateJson() + "\n"); }

ControlReply Unplug(Args& a) {
    a.host.Unplug(*a.iface);
    return Done();
}

ControlReply Replug(Args& a) {
    std::string error;
    return a.host.Replug(*a.iface, error) ? Done() : Refused(error);
}

ControlReply PowerCycle(Args& a) {
    a.host.PowerCycle(*a.iface);
    return Done();
}

ControlReply Busy(Args& a) {
    int64_t count = 0;
    if (!ParseInteger(a.values[0], 0, 1000000, count)) return BadNumber("count", a.values[0]);
    const std::string& kind = a.values[1];
    if (kind != "driver" && kind != "result") return Usage("busy kind must be driver or result");
    a.iface->InjectBusy(int(count), kind == "driver" ? BusyKind::Driver : BusyKind::Result);
    return Done();
}

ControlReply Fail(Args& a) {
    int64_t count = 0;
    if (!ParseInteger(a.values[0], 0, 1000000, count)) return BadNumber("count", a.values[0]);
    a.iface->InjectFailures(int(count));
    return Done();
}

ControlReply FlashDelay(Args& a) {
    int64_t ms = 0;
    if (!ParseInteger(a.values[0], 0, 3600000, ms)) return BadNumber("delay", a.values[0]);
    a.iface->SetFlashDelay(std::chrono::milliseconds(ms));
    return Done();
}

ControlReply FlashRead(Args& a) {
    int64_t address = 0, count = 0;
    // The address must be word aligned and leave room for at least one word.
    if (!ParseInteger(a.values[0], 0, wire::kFlashBytes - 4, address) || address % 4 != 0)
        return BadNumber("word address", a.values[0]);
    // One firmware region at most, so the answer stays a sensible size.
    const int64_t most = std::min<int64_t>((wire::kFlashBytes - address) / 4, kMaxFlashReadWords);
    // The count is bounded by the words left before the end of flash. For example, an address of
    // kFlashBytes - 8 allows at most 2.
    if (!ParseInteger(a.values[1], 1, most, count)) return BadNumber("word count", a.values[1]);
    std::string text;
    char word[16];
    for (int64_t i = 0; i < count; ++i) {
        std::snprintf(word, sizeof word, "%08" PRIx32,
                      a.iface->FlashWord(uint32_t(address + 4 * i)));
        text += word;
        // Eight words per line, and the last line ends even when short: a count of 10 gives a line
        // of 8 and a line of 2.
        text += (i % 8 == 7 || i + 1 == count) ? '\n' : ' ';
    }
    return Done(text);
}

ControlReply ClockPresent(Args& a) {
    int64_t mask = 0;
    // Only the numeric range up to kClockPresentMask is checked here.
    if (!ParseInteger(a.values[0], 0, wire::meters::kClockPresentMask, mask))
        return BadNumber("clock mask", a.values[0]);
    a.iface->SetClockPresent(uint32_t(mask));
    return Done();
}

// Shared by the input and pipe signal commands through a member-function pointer. A setter that
// returns false has no such channel, which is refused rather than treated as a usage error.
ControlReply Signal(Args& a, bool (Interface::*set)(int, double), const char* what) {
    int64_t channel = 0;
    double db = 0;
    if (!ParseInteger(a.values[0], 0, 1000, channel)) return BadNumber(what, a.values[0]);
    if (!ParseDb(a.values[1], db)) return BadNumber("level", a.values[1]);
    if (!(a.iface->*set)(int(channel), db))
        return Refused(a.iface->Name() + " has no " + what + " " + a.values[0]);
    return Done();
}

ControlReply InputSignal(Args& a) { return Signal(a, &Interface::SetInputSignal, "input"); }
ControlReply PipeSignal(Args& a) { return Signal(a, &Interface::SetPipeSignal, "pipe"); }

ControlReply TraceCommand(Args& a) {
    // The word "off" stops tracing; any other word is passed to StartTrace as the file.
    if (a.values[0] == "off") {
        a.iface->StopTrace();
        return Done();
    }
    std::string error;
    return a.iface->StartTrace(a.values[0], error) ? Done() : Refused(error);
}

ControlReply Stop(Args& a) {
    a.host.Stop();
    return Done();
}

// Each usage string is printed verbatim after "usage: coralsim ctl " when the word count is wrong.
const Command kCommands[] = {
    {"list", false, 0, "list", List},
    {"state", true, 0, "state NAME", State},
    {"unplug", true, 0, "unplug NAME", Unplug},
    {"replug", true, 0, "replug NAME", Replug},
    {"power-cycle", true, 0, "power-cycle NAME", PowerCycle},
    {"busy", true, 2, "busy NAME COUNT driver|result", Busy},
    {"fail", true, 1, "fail NAME COUNT", Fail},
    {"flash-delay", true, 1, "flash-delay NAME MS", FlashDelay},
    {"flash-read", true, 2, "flash-read NAME ADDR COUNT", FlashRead},
    {"clock-present", true, 1, "clock-present NAME MASK", ClockPresent},
    {"signal", true, 2, "signal NAME INPUT DB", InputSignal},
    {"pipe-signal", true, 2, "pipe-signal NAME PIPE DB", PipeSignal},
    {"trace", true, 1, "trace NAME FILE|off", TraceCommand},
    {"stop", false, 0, "stop", Stop},
};

// `known` collects the names passed over, so on a miss it lists every interface for the refusal
// message.
Interface* FindInterface(ControlHost& host, const std::string& name, std::string& known) {
    for (Interface* iface : host.Interfaces()) {
        if (iface->Name() == name) return iface;
        known += (known.empty() ? "" : ", ") + iface->Name();
    }
    return nullptr;
}

}  // namespace

ControlReply RunControl(ControlHost& host, const std::vector<std::string>& words) {
    if (words.empty()) return Usage("no command given");
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (words[0] == c.name) command = &c;
    if (!command) return Usage("unknown command \"" + words[0] + "\" (see coralsim --help)");
    // For example, busy takes NAME and two values, so it expects 1 + 1 + 2 = 4 words.
    const size_t expected = 1 + (command->takesName ? 1 : 0) + command->values;
    if (words.size() != expected) return Usage(std::string("usage: coralsim ctl ") + command->usage);
    Args args{host, nullptr, {}};
    if (command->takesName) {
        std::string known;
        args.iface = FindInterface(host, words[1], known);
        if (!args.iface) return Refused("no interface named \"" + words[1] + "\" (have: " + known + ")");
    }
    // The handler sees only the words after the command and NAME.
    args.values.assign(words.begin() + (command->takesName ? 2 : 1), words.end());
    return command->run(args);
}

}  // namespace coralsim::daemon
