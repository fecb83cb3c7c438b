// get, set and clear: one table row per setting of the interface. The
// mixer settings share one pair of handlers driven by their row; clock,
// flags and buffer size have their own.
#include <cstdio>

#include "tools/coralctl/commands.h"
#include "tools/coralctl/format.h"
#include "tools/coralctl/parse.h"

namespace coralctl {
namespace {

// Describes how one kind of value is parsed from a command word and printed back. metavar is the
// placeholder shown in usage, and parse fills an error message when it fails.
struct ValueKind {
    const char* metavar;
    bool (*parse)(std::string_view, const Options&, int32_t&, std::string&);
    std::string (*format)(int32_t, const Options&);
};

// Gain is the only kind that reads Options: o.db chooses dB or raw units for both parsing and
// printing.
const ValueKind kGain{
    "GAIN",
    [](std::string_view t, const Options& o, int32_t& v, std::string& e) {
        return ParseGain(t, o.db, v, e);
    },
    [](int32_t v, const Options& o) { return FormatGain(v, o.db); }};
const ValueKind kSwitch{
    "on|off", [](std::string_view t, const Options&, int32_t& v, std::string& e) {
        return ParseSwitch(t, v, e);
    },
    [](int32_t v, const Options&) { return FormatSwitch(v); }};
const ValueKind kPan{
    "PAN", [](std::string_view t, const Options&, int32_t& v, std::string& e) {
        return ParsePan(t, v, e);
    },
    [](int32_t v, const Options&) { return FormatPan(v); }};
const ValueKind kNominal{
    "+4|-10", [](std::string_view t, const Options&, int32_t& v, std::string& e) {
        return ParseNominal(t, v, e);
    },
    [](int32_t v, const Options&) { return FormatNominal(v); }};

// A mixer setting addressed by one index (pipe, bus, input, output) or
// two (input and bus of the monitor mix).
struct MixerAccess {
    const ValueKind* kind;
    // The one-index accessors. They stay null for monitor settings, which use the two-index pair
    // instead.
    bool (CVelk1394::*get1)(int, int32_t&) = nullptr;
    bool (CVelk1394::*set1)(int, int32_t) = nullptr;
    bool (CVelk1394::*get2)(int, int, int32_t&) = nullptr;
    bool (CVelk1394::*set2)(int, int, int32_t) = nullptr;

    // Whether get2 is set decides everything here. Get and Set use the two-index member when it is
    // present, and the one-index member otherwise.
    size_t IndexCount() const { return get2 ? 2 : 1; }
    bool Get(CVelk1394& d, const int* i, int32_t& v) const {
        return get2 ? (d.*get2)(i[0], i[1], v) : (d.*get1)(i[0], v);
    }
    bool Set(CVelk1394& d, const int* i, int32_t v) const {
        return set2 ? (d.*set2)(i[0], i[1], v) : (d.*set1)(i[0], v);
    }
};

using D = CVelk1394;
// The two {} leave get1 and set1 null, so monitor settings go through get2 and set2 with an input
// and a bus.
const MixerAccess kMonitorGain{&kGain, {}, {}, &D::GetMonitorGain, &D::SetMonitorGain};
const MixerAccess kMonitorMute{&kSwitch, {}, {}, &D::GetMonitorMute, &D::SetMonitorMute};
const MixerAccess kMonitorSolo{&kSwitch, {}, {}, &D::GetMonitorSolo, &D::SetMonitorSolo};
const MixerAccess kMonitorPan{&kPan, {}, {}, &D::GetMonitorPan, &D::SetMonitorPan};
// With only three initializers, get2 and set2 keep their nullptr defaults, so IndexCount is 1.
const MixerAccess kPipeGain{&kGain, &D::GetPipeOutGain, &D::SetPipeOutGain};
const MixerAccess kPipeMute{&kSwitch, &D::GetPipeOutMute, &D::SetPipeOutMute};
const MixerAccess kBusGain{&kGain, &D::GetBusOutGain, &D::SetBusOutGain};
const MixerAccess kBusMute{&kSwitch, &D::GetBusOutMute, &D::SetBusOutMute};
const MixerAccess kInputNominal{&kNominal, &D::GetInputNominal, &D::SetInputNominal};
const MixerAccess kOutputNominal{&kNominal, &D::GetOutputNominal, &D::SetOutputNominal};

struct Setting;
using Handler = int (*)(Session&, const Setting&, Args);

// One row of the settings table. A null handler means that verb is not offered for the setting,
// and Dispatch reports it as unknown.
struct Setting {
    std::string_view name;
    std::string_view getArgs;  // words after the name for get
    std::string_view setArgs;  // words after the name for set; empty: read-only
    std::string_view help;
    Handler get;
    Handler set;
    Handler clear;  // flags only
    // Set only on mixer rows. MixerGet and MixerSet dereference it without a check, so any row
    // that uses them must set it.
    const MixerAccess* mixer;
};

// For example, Usage("get", the clock row, "") gives "get clock" with no trailing space.
std::string Usage(std::string_view verb, const Setting& s, std::string_view args) {
    return std::string(verb) + " " + std::string(s.name) + (args.empty() ? "" : " ") + std::string(args);
}

// Rebuilds the command as the user typed it, so failure messages can quote it.
std::string Joined(std::string_view verb, const Setting& s, Args args) {
    std::string text = std::string(verb) + " " + std::string(s.name);
    for (const std::string& a : args) text += " " + a;
    return text;
}

int Refused(Session& session, std::string_view verb, const Setting& s, Args args) {
    return session.Failure(Joined(verb, s, args) +
                           ": request failed (the interface refused it or did not answer)");
}

// Parses IndexCount() leading arguments. The caller must already have checked the argument count,
// since args[i] is not bounds-checked. On failure the usage error code is returned through
// exitCode.
bool ParseIndices(Session& session, const Setting& s, Args args, std::string_view usage,
                  int* indices, int& exitCode) {
    std::string error;
    for (size_t i = 0; i < s.mixer->IndexCount(); ++i)
        if (!ParseIndex(args[i], indices[i], error)) {
            exitCode = session.UsageError(error, usage);
            return false;
        }
    return true;
}

// Checks the argument count, parses the indices, opens the device, reads the value and prints it
// through the row's value kind.
int MixerGet(Session& session, const Setting& s, Args args) {
    const MixerAccess& m = *s.mixer;
    const std::string usage = Usage("get", s, s.getArgs);
    // For example, monitor-gain needs exactly INPUT and BUS, and pipe-gain needs just PIPE.
    if (args.size() != m.IndexCount()) return session.UsageError("wrong number of arguments", usage);
    // Two slots cover both the one-index and two-index shapes; the second stays 0 when unused.
    int indices[2] = {};
    int code = kExitOk;
    if (!ParseIndices(session, s, args, usage, indices, code)) return code;
    CVelk1394* device = session.Device();
    // A missing device returns the failure code without a message of its own here.
    if (!device) return kExitFailure;
    int32_t value = 0;
    if (!m.Get(*device, indices, value)) return Refused(session, "get", s, args);
    session.Out() << m.kind->format(value, session.GetOptions()) << '\n';
    return kExitOk;
}

int MixerSet(Session& session, const Setting& s, Args args) {
    const MixerAccess& m = *s.mixer;
    const std::string usage = Usage("set", s, s.setArgs);
    // The value always comes last, after the indices, so it is read with args.back().
    if (args.size() != m.IndexCount() + 1) return session.UsageError("wrong number of arguments", usage);
    int indices[2] = {};
    int code = kExitOk;
    if (!ParseIndices(session, s, args, usage, indices, code)) return code;
    int32_t value = 0;
    std::string error;
    // The value is parsed before the device is opened, so a bad value is reported even when no
    // interface is present.
    if (!m.kind->parse(args.back(), session.GetOptions(), value, error))
        return session.UsageError(error, usage);
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    if (!m.Set(*device, indices, value)) return Refused(session, "set", s, args);
    return kExitOk;
}

// Returns kExitOk when there are no arguments. Callers return at once when the result is nonzero.
int NoArguments(Session& session, const Setting& s, Args args, std::string_view verb) {
    return args.empty() ? kExitOk : session.UsageError("no arguments expected", Usage(verb, s, ""));
}

int ClockGet(Session& session, const Setting& s, Args args) {
    if (int code = NoArguments(session, s, args, "get")) return code;
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    // The -1 starting values are what gets printed if GetClock succeeds without filling them.
    int32_t source = -1, rate = -1;
    if (!device->GetClock(source, rate)) return Refused(session, "get", s, args);
    session.Out() << FormatClock(source, rate) << '\n';
    return kExitOk;
}

int ClockSet(Session& session, const Setting& s, Args args) {
    if (args.size() != 2) return session.UsageError("wrong number of arguments", Usage("set", s, s.setArgs));
    int32_t source = -1, rate = -1;
    std::string error;
    // The || stops at the first bad word, so the error message describes the source before the
    // rate.
    if (!ParseClockSource(args[0], source, error) || !ParseSampleRate(args[1], rate, error))
        return session.UsageError(error, Usage("set", s, s.setArgs));
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    // The capabilities say which sources this model can lock to; naming
    // them beats a bare refusal from the driver.
    if (source >= 0 && !(device->ClockSources() & (1u << source)))
        return session.Failure(Joined("set", s, args) + ": " + wire::kClockSourceNames[source] +
                               " is not a clock source of this interface (it has " +
                               FormatClockSources(device->ClockSources()) + ")");
    // By this point, source is either -1 (leave unchanged, which skips the capability test and
    // avoids a negative shift) or a source this model has.
    if (!device->SetClock(source, rate)) return Refused(session, "set", s, args);
    return kExitOk;
}

int FlagsGet(Session& session, const Setting& s, Args args) {
    if (int code = NoArguments(session, s, args, "get")) return code;
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    // The flag word is read signed and printed as unsigned, so the high bit shows as a flag rather
    // than a sign.
    int32_t flags = -1;
    if (!device->GetFlags(flags)) return Refused(session, "get", s, args);
    session.Out() << FormatFlags(uint32_t(flags)) << '\n';
    return kExitOk;
}

// Shared by set and clear: change is SetFlags or ClearFlags, and MASK is parsed by ParseFlagMask
// from a number or joined names.
int FlagsChange(Session& session, const Setting& s, Args args, std::string_view verb,
                bool (CVelk1394::*change)(uint32_t)) {
    if (args.size() != 1) return session.UsageError("wrong number of arguments", Usage(verb, s, "MASK"));
    uint32_t mask = 0;
    std::string error;
    if (!ParseFlagMask(args[0], mask, error)) return session.UsageError(error, Usage(verb, s, "MASK"));
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    if (!(device->*change)(mask)) return Refused(session, verb, s, args);
    return kExitOk;
}

int FlagsSet(Session& session, const Setting& s, Args args) {
    return FlagsChange(session, s, args, "set", &CVelk1394::SetFlags);
}
int FlagsClear(Session& session, const Setting& s, Args args) {
    return FlagsChange(session, s, args, "clear", &CVelk1394::ClearFlags);
}

}  // namespace

// GetDriverInfo runs first so the version and buffer sizes printed are the ones just read; each is
// printed as a "key: value" line.
int PrintDriverInfo(Session& session, CVelk1394& device) {
    if (!device.GetDriverInfo()) return session.Failure("the driver information could not be read");
    std::ostream& out = session.Out();
    out << "driver-version: " << FormatVersion(device.DriverVersion()) << '\n'
        << "min-buffer-size: " << device.MinBufferSize() << '\n'
        << "max-buffer-size: " << device.MaxBufferSize() << '\n'
        << "buffer-size: " << device.BufferSize() << '\n';
    return kExitOk;
}

namespace {

// get buffer-size prints the whole driver information, not just the current size.
int BufferGet(Session& session, const Setting& s, Args args) {
    if (int code = NoArguments(session, s, args, "get")) return code;
    CVelk1394* device = session.Device();
    return device ? PrintDriverInfo(session, *device) : kExitFailure;
}

// The driver reports nothing about a buffer size change, so the driver
// information is read back to tell the user whether it took.
int BufferSet(Session& session, const Setting& s, Args args) {
    if (args.size() != 1) return session.UsageError("wrong number of arguments", Usage("set", s, s.setArgs));
    int samples = 0;
    std::string error;
    if (!ParseIndex(args[0], samples, error)) return session.UsageError(error, Usage("set", s, s.setArgs));
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    // The size is range-checked against the device's minimum and maximum before anything is sent
    // to the driver.
    const uint32_t min = device->MinBufferSize(), max = device->MaxBufferSize();
    // The cast to uint32_t means a negative count becomes huge and fails the maximum test. For
    // example, were the step 16, 100 would fail because 100 % 16 = 4.
    if (uint32_t(samples) < min || uint32_t(samples) > max || samples % wire::kBufferSizeStep != 0)
        return session.UsageError("buffer size must be a multiple of " +
                                      std::to_string(wire::kBufferSizeStep) + " from " +
                                      std::to_string(min) + " to " + std::to_string(max),
                                  Usage("set", s, s.setArgs));
    // The result of this call is not used; success is judged only from the read-back that follows.
    device->SetBufferSize(samples);
    if (!device->GetDriverInfo()) return Refused(session, "set", s, args);
    // When the driver kept another size, that size is reported, so the user sees what is actually
    // in use.
    if (device->BufferSize() != uint32_t(samples))
        return session.Failure(Joined("set", s, args) + ": the driver kept a buffer size of " +
                               std::to_string(device->BufferSize()));
    return kExitOk;
}

// Lookup and help both walk this table in order, so the order of rows is the order of the help
// text. Only flags has a clear handler.
const Setting kSettings[] = {
    {"monitor-gain", "INPUT BUS", "INPUT BUS GAIN", "Gain of INPUT in the monitor mix of BUS.",
     MixerGet, MixerSet, nullptr, &kMonitorGain},
    {"monitor-mute", "INPUT BUS", "INPUT BUS on|off", "Mute of INPUT in the monitor mix of BUS.",
     MixerGet, MixerSet, nullptr, &kMonitorMute},
    {"monitor-solo", "INPUT BUS", "INPUT BUS on|off", "Solo of INPUT in the monitor mix of BUS.",
     MixerGet, MixerSet, nullptr, &kMonitorSolo},
    {"monitor-pan", "INPUT BUS", "INPUT BUS PAN",
     "Pan of INPUT in the monitor mix of BUS: 0 left .. 255 right, 127 centre\n"
     "(or left, centre, right).",
     MixerGet, MixerSet, nullptr, &kMonitorPan},
    {"pipe-gain", "PIPE", "PIPE GAIN", "Gain of playback pipe PIPE.", MixerGet, MixerSet, nullptr,
     &kPipeGain},
    {"pipe-mute", "PIPE", "PIPE on|off", "Mute of playback pipe PIPE.", MixerGet, MixerSet, nullptr,
     &kPipeMute},
    {"bus-gain", "BUS", "BUS GAIN", "Output gain of BUS.", MixerGet, MixerSet, nullptr, &kBusGain},
    {"bus-mute", "BUS", "BUS on|off", "Output mute of BUS.", MixerGet, MixerSet, nullptr, &kBusMute},
    {"input-nominal", "INPUT", "INPUT +4|-10", "Nominal level of analog INPUT (+4 or -10, or raw).",
     MixerGet, MixerSet, nullptr, &kInputNominal},
    {"output-nominal", "OUTPUT", "OUTPUT +4|-10",
     "Nominal level of analog OUTPUT (+4 or -10, or raw; -10 reads back as -2).", MixerGet, MixerSet,
     nullptr, &kOutputNominal},
    {"clock", "", "SOURCE RATE",
     "Clock source and sample rate. SOURCE is Internal, 1394, Word, SPDIF, ADAT,\n"
     "MTC or its index 0..5; RATE is in Hz; -1 leaves either unchanged.",
     ClockGet, ClockSet, nullptr, nullptr},
    {"flags", "", "MASK",
     "The flag word. set flags MASK sets the bits of MASK, clear flags MASK clears\n"
     "them; MASK is a number or names joined with '+': professional (digital out\n"
     "AES/EBU rather than S/PDIF), applied.",
     FlagsGet, FlagsSet, FlagsClear, nullptr},
    {"buffer-size", "", "SAMPLES",
     "The driver buffer size in samples; get shows the driver information.", BufferGet, BufferSet,
     nullptr, nullptr},
};

// Linear search by exact name; returns the first match, or null for an unknown name.
const Setting* FindSetting(std::string_view name) {
    for (const Setting& s : kSettings)
        if (s.name == name) return &s;
    return nullptr;
}

// handler is a pointer to member that picks the get, set or clear column. A null entry, such as
// clear on any setting but flags, is reported the same way as an unknown name.
int Dispatch(Session& session, Args args, std::string_view verb, Handler Setting::*handler) {
    if (args.empty())
        return session.UsageError("which setting? (see coralctl " + std::string(verb) + " --help)",
                                  std::string(verb) + " SETTING ...");
    const Setting* s = FindSetting(args[0]);
    if (!s || !(s->*handler))
        return session.UsageError("no setting '" + args[0] + "' for " + std::string(verb),
                                  std::string(verb) + " SETTING ...");
    // The handler receives only the words after the setting name.
    return (s->*handler)(session, *s, args.subspan(1));
}

}  // namespace

int RunGet(Session& session, Args args) { return Dispatch(session, args, "get", &Setting::get); }
int RunSet(Session& session, Args args) { return Dispatch(session, args, "set", &Setting::set); }
int RunClear(Session& session, Args args) {
    return Dispatch(session, args, "clear", &Setting::clear);
}

// When args names a setting, only that row is printed. An unknown name leaves only null, so every
// row is printed.
void SettingsHelp(std::ostream& out, Args args) {
    const Setting* only = args.empty() ? nullptr : FindSetting(args[0]);
    out << "\nSettings (get ARGS / set ARGS):\n";
    for (const Setting& s : kSettings) {
        if (only && &s != only) continue;
        // A setting whose get takes no arguments shows "-" in place of get arguments.
        out << "  " << s.name << "  get: " << (s.getArgs.empty() ? "-" : s.getArgs)
            << "  set: " << s.setArgs << '\n';
        std::string help(s.help);
        // Each newline becomes a newline plus four spaces, so continuation lines line up under the
        // first. Adding 5 steps past the inserted text so the same newline is not found again.
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 5)
            help.replace(at, 1, "\n    ");
        out << "    " << help << '\n';
    }
}

}  // namespace coralctl
