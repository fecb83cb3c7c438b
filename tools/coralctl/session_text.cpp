/*
 * Turns a session record into text in three forms: lines for show, one JSON document, and a list
 * of changed values for diff. Each form reads values through the session offset helpers for input
 * entries, monitor cells, pipes, busses and gang rows. It takes the counts of inputs, outputs and
 * gangs from the model, not from the record. Fields builds an ordered list of labelled, formatted
 * values, and SessionDiff compares two such lists entry by entry. Names are converted from Latin-1
 * to UTF-8 before they are quoted.
 */
#include "tools/coralctl/session_text.h"

#include "common/json_string.h"
#include "tools/coralctl/format.h"

namespace coralctl {
namespace {

using session::Record;

// One labelled value. The value is already formatted text, so a diff compares what the user would
// see, not raw numbers.
struct Field {
    std::string what;
    std::string value;
};

// Levels are kept as their low byte; an output's "-10" reads back as -2,
// which the record keeps as 0xFE.
int32_t Nominal(uint8_t stored) { return int8_t(stored); }

// Gang k covers the channel pair 2k and 2k+1; for example, k = 3 gives "6-7".
std::string Pair(int k) { return std::to_string(2 * k) + "-" + std::to_string(2 * k + 1); }

// Reads the 32-bit gain and formats it without dB, whatever the command options are.
std::string Gain(const Record& r, size_t at) { return FormatGain(r.Int(at), false); }

// Puts the four values of the monitor send from input i to bus j, found at MonitorCell(i, j) plus
// each cell offset, on one line of text.
std::string Cell(const Record& r, int i, int j) {
    const size_t at = session::MonitorCell(i, j);
    return "gain " + Gain(r, at + session::cell::kGain) + ", pan " +
           FormatPan(r.Byte(at + session::cell::kPan)) + ", solo " +
           FormatSwitch(r.Byte(at + session::cell::kSolo)) + ", mute " +
           FormatSwitch(r.Byte(at + session::cell::kMute));
}

// Reads one byte per gang starting at row. With gangs = 2 the result reads "0-1 X, 2-3 Y", where X
// and Y are the switch texts of the two bytes.
std::string GangList(const Record& r, size_t row, int gangs) {
    std::string text;
    for (int k = 0; k < gangs; ++k)
        text += (k ? ", " : "") + Pair(k) + " " + FormatSwitch(r.Byte(row + size_t(k)));
    return text;
}

// Adds one field per gang, so a diff names the exact pair whose gang changed.
void AddGangs(std::vector<Field>& f, const std::string& owner, const Record& r, size_t row, int gangs) {
    for (int k = 0; k < gangs; ++k)
        f.push_back({owner + " gang " + Pair(k), FormatSwitch(r.Byte(row + size_t(k)))});
}

// The order is fixed as all input nominals and names, then every send with input as the outer
// loop, then the gangs. SessionDiff reports changes in this order.
void AddInputs(std::vector<Field>& f, const Record& r, const session::Counts& n) {
    for (int i = 0; i < n.inputs; ++i) {
        const std::string in = "input " + std::to_string(i);
        f.push_back({in + " nominal", FormatNominal(Nominal(r.Byte(session::InputEntry(i))))});
        f.push_back({in + " name", QuotedName(r.Name(session::InputEntry(i) + session::input::kName))});
    }
    for (int i = 0; i < n.inputs; ++i) {
        for (int j = 0; j < n.outputs; ++j) {
            const std::string send = "input " + std::to_string(i) + " bus " + std::to_string(j);
            const size_t at = session::MonitorCell(i, j);
            f.push_back({send + " gain", Gain(r, at + session::cell::kGain)});
            f.push_back({send + " pan", FormatPan(r.Byte(at + session::cell::kPan))});
            f.push_back({send + " solo", FormatSwitch(r.Byte(at + session::cell::kSolo))});
            f.push_back({send + " mute", FormatSwitch(r.Byte(at + session::cell::kMute))});
        }
    }
    // The step of 2 visits only the left input of each stereo pair, which is the one with a gang
    // row.
    for (int i = 0; i < n.inputs; i += 2)
        AddGangs(f, "input " + std::to_string(i), r, session::InputGangRow(i), n.gangs);
}

// Adds the pipes, then the playback gangs, then the busses, then the master gangs.
void AddOutputs(std::vector<Field>& f, const Record& r, const session::Counts& n) {
    for (int p = 0; p < n.outputs; ++p) {
        const std::string pipe = "pipe " + std::to_string(p);
        const size_t at = session::PipeEntry(p);
        f.push_back({pipe + " gain", Gain(r, at + session::pipe::kGain)});
        f.push_back({pipe + " mute", FormatSwitch(r.Byte(at + session::pipe::kMute))});
        f.push_back({pipe + " name", QuotedName(r.Name(at + session::pipe::kName))});
    }
    AddGangs(f, "playback", r, session::kPlaybackGangs, n.gangs);
    for (int b = 0; b < n.outputs; ++b) {
        const std::string bus = "bus " + std::to_string(b);
        const size_t at = session::BusEntry(b);
        f.push_back({bus + " gain", Gain(r, at + session::bus::kGain)});
        f.push_back({bus + " mute", FormatSwitch(r.Byte(at + session::bus::kMute))});
        f.push_back({bus + " nominal", FormatNominal(Nominal(r.Byte(at + session::bus::kNominal)))});
        f.push_back({bus + " name", QuotedName(r.Name(at + session::bus::kName))});
    }
    AddGangs(f, "master", r, session::kMasterGangs, n.gangs);
}

// Every value of the record, in the record's order.
std::vector<Field> Fields(const Record& r, const ModelInfo& model) {
    // The counts come from the model alone, so two records read with the same model give field
    // lists of equal length and matching labels.
    const session::Counts n = session::CountsOf(model);
    std::vector<Field> f;
    f.push_back({"flags", FormatFlags(r.Word(session::kFlags))});
    AddInputs(f, r, n);
    AddOutputs(f, r, n);
    f.push_back({"displayed bus", std::to_string(r.Word(session::kDisplayedBus))});
    f.push_back({"clock", FormatClock(r.Int(session::kClockSource), r.Int(session::kSampleRate))});
    return f;
}

// A send counts as in use when its gain is nonzero or it is soloed or muted. Pan is not checked,
// so a send whose only non-zero value is pan is left out of SessionLines.
bool SendInUse(const Record& r, int i, int j) {
    const size_t at = session::MonitorCell(i, j);
    return r.Int(at + session::cell::kGain) != 0 || r.Byte(at + session::cell::kSolo) != 0 ||
           r.Byte(at + session::cell::kMute) != 0;
}

// The record keeps its names in Latin-1; JSON text is UTF-8.
std::string Utf8FromLatin1(const std::string& latin1) {
    // Each Latin-1 byte equals its Unicode code point. Bytes below 0x80 pass through unchanged,
    // and higher bytes become two UTF-8 bytes.
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // For example, 0xE9 gives 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Converts to UTF-8 before quoting, so the JSON escaping sees the final UTF-8 bytes.
std::string JsonString(const std::string& latin1) { return json::Quoted(Utf8FromLatin1(latin1)); }

// Writes the gang bytes as plain numbers, not switch words, so a script can read them back without
// parsing text.
std::string JsonGangs(const Record& r, size_t row, int gangs) {
    std::string text = "[";
    for (int k = 0; k < gangs; ++k) text += (k ? ", " : "") + std::to_string(r.Byte(row + size_t(k)));
    return text + "]";
}

// Writes every send of the input as raw numbers, whether or not the send is in use, unlike
// SessionLines.
std::string JsonInput(const Record& r, int i, const session::Counts& n) {
    const size_t at = session::InputEntry(i);
    std::string text = "{\"name\": " + JsonString(r.Name(at + session::input::kName)) +
                       ", \"nominal\": " + std::to_string(Nominal(r.Byte(at))) + ", \"sends\": [";
    for (int j = 0; j < n.outputs; ++j) {
        const size_t c = session::MonitorCell(i, j);
        text += std::string(j ? ", " : "") + "{\"gain\": " + std::to_string(r.Int(c)) +
                ", \"pan\": " + std::to_string(r.Byte(c + session::cell::kPan)) +
                ", \"solo\": " + std::to_string(r.Byte(c + session::cell::kSolo)) +
                ", \"mute\": " + std::to_string(r.Byte(c + session::cell::kMute)) + "}";
    }
    text += "]";
    // As in the line output, only even inputs carry a gangs array.
    if (i % 2 == 0) text += ", \"gangs\": " + JsonGangs(r, session::InputGangRow(i), n.gangs);
    return text + "}";
}

std::string JsonPipe(const Record& r, int p) {
    const size_t at = session::PipeEntry(p);
    return "{\"name\": " + JsonString(r.Name(at + session::pipe::kName)) +
           ", \"gain\": " + std::to_string(r.Int(at)) +
           ", \"mute\": " + std::to_string(r.Byte(at + session::pipe::kMute)) + "}";
}

std::string JsonBus(const Record& r, int b) {
    const size_t at = session::BusEntry(b);
    return "{\"name\": " + JsonString(r.Name(at + session::bus::kName)) +
           ", \"gain\": " + std::to_string(r.Int(at)) +
           ", \"mute\": " + std::to_string(r.Byte(at + session::bus::kMute)) +
           ", \"nominal\": " + std::to_string(Nominal(r.Byte(at + session::bus::kNominal))) + "}";
}

// Puts each item on its own indented line with a comma after every item but the last. A count of 0
// gives "[\n  ]".
template <typename Item>
std::string JsonList(int count, Item item) {
    std::string text = "[\n";
    for (int k = 0; k < count; ++k) text += "    " + item(k) + (k + 1 < count ? ",\n" : "\n");
    return text + "  ]";
}

}  // namespace

// The public form of JsonString, so show and diff quote names exactly as the JSON output does.
std::string QuotedName(const std::string& latin1) { return JsonString(latin1); }

// Starts with four fixed header lines, then one line per input, then only the sends that are in
// use, then pipes, playback gangs, busses and master gangs.
std::vector<std::string> SessionLines(const Record& r, const ModelInfo& model) {
    const session::Counts n = session::CountsOf(model);
    std::vector<std::string> lines = {
        "model: " + r.ModelName(),
        "flags: " + FormatFlags(r.Word(session::kFlags)),
        "clock: " + FormatClock(r.Int(session::kClockSource), r.Int(session::kSampleRate)),
        "displayed bus: " + std::to_string(r.Word(session::kDisplayedBus))};
    for (int i = 0; i < n.inputs; ++i) {
        const size_t at = session::InputEntry(i);
        std::string line = "input " + std::to_string(i) + ": " +
                           QuotedName(r.Name(at + session::input::kName)) + ", nominal " +
                           FormatNominal(Nominal(r.Byte(at)));
        if (i % 2 == 0) line += ", gangs " + GangList(r, session::InputGangRow(i), n.gangs);
        lines.push_back(line);
    }
    // Only sends that SendInUse accepts get a line, so a mix that is all at rest adds nothing
    // here.
    for (int i = 0; i < n.inputs; ++i)
        for (int j = 0; j < n.outputs; ++j)
            if (SendInUse(r, i, j))
                lines.push_back("input " + std::to_string(i) + " bus " + std::to_string(j) + ": " +
                                Cell(r, i, j));
    for (int p = 0; p < n.outputs; ++p) {
        const size_t at = session::PipeEntry(p);
        lines.push_back("pipe " + std::to_string(p) + ": " + QuotedName(r.Name(at + session::pipe::kName)) +
                        ", gain " + Gain(r, at) + ", mute " +
                        FormatSwitch(r.Byte(at + session::pipe::kMute)));
    }
    lines.push_back("playback gangs: " + GangList(r, session::kPlaybackGangs, n.gangs));
    for (int b = 0; b < n.outputs; ++b) {
        const size_t at = session::BusEntry(b);
        lines.push_back("bus " + std::to_string(b) + ": " + QuotedName(r.Name(at + session::bus::kName)) +
                        ", gain " + Gain(r, at) + ", mute " +
                        FormatSwitch(r.Byte(at + session::bus::kMute)) + ", nominal " +
                        FormatNominal(Nominal(r.Byte(at + session::bus::kNominal))));
    }
    lines.push_back("master gangs: " + GangList(r, session::kMasterGangs, n.gangs));
    return lines;
}

// Builds the JSON document by hand with a fixed two-space indent. Numbers are written raw, and the
// nominal level is sign-extended from its stored byte.
std::string SessionJson(const Record& r, const ModelInfo& model) {
    const session::Counts n = session::CountsOf(model);
    return "{\n  \"model\": " + JsonString(r.ModelName()) +
           ",\n  \"flags\": " + std::to_string(r.Word(session::kFlags)) +
           ",\n  \"clockSource\": " + std::to_string(r.Int(session::kClockSource)) +
           ",\n  \"sampleRate\": " + std::to_string(r.Int(session::kSampleRate)) +
           ",\n  \"displayedBus\": " + std::to_string(r.Word(session::kDisplayedBus)) +
           ",\n  \"inputs\": " + JsonList(n.inputs, [&](int i) { return JsonInput(r, i, n); }) +
           ",\n  \"pipes\": " + JsonList(n.outputs, [&](int p) { return JsonPipe(r, p); }) +
           ",\n  \"playbackGangs\": " + JsonGangs(r, session::kPlaybackGangs, n.gangs) +
           ",\n  \"busses\": " + JsonList(n.outputs, [&](int b) { return JsonBus(r, b); }) +
           ",\n  \"masterGangs\": " + JsonGangs(r, session::kMasterGangs, n.gangs) + "\n}\n";
}

// Both field lists come from the same model, so entries with the same index describe the same
// value. The loop still stops at the shorter list.
std::vector<std::string> SessionDiff(const Record& a, const Record& b, const ModelInfo& model) {
    const std::vector<Field> before = Fields(a, model), after = Fields(b, model);
    std::vector<std::string> lines;
    // Values are compared as formatted text, so two raw values that format to the same text are
    // not reported as a change.
    for (size_t k = 0; k < before.size() && k < after.size(); ++k)
        if (before[k].value != after[k].value)
            lines.push_back(before[k].what + ": " + before[k].value + " -> " + after[k].value);
    return lines;
}

}  // namespace coralctl
