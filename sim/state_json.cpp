// The whole state of one interface as JSON, for `coralsim ctl state` and
// for tests that look at what reached the hardware.
#include <cstdio>

#include "sim/interface.h"
#include "sim/interface_impl.h"
#include "sim/json_writer.h"

namespace coralsim {

namespace {

// Prints major.minor.build through the wire accessors; snprintf truncates the text to the buffer.
std::string VersionText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", wire::VersionMajor(version),
                  wire::VersionMinor(version), wire::VersionBuild(version));
    return text;
}

// Meters keep silence as a very low dB value; the report writes it as null instead of that number.
void WriteSignal(JsonWriter& json, double db) {
    // Returning the void call ends the function after the null has been written.
    if (db <= kSilenceDb) return json.Null("signalDb");
    json.Number("signalDb", db);
}

// One object per input, holding its nominal level, its signal, and a monitor array with one cell
// per bus in bus order.
void WriteInputs(JsonWriter& json, const Mixer& mixer, const Meters& meters) {
    json.BeginArray("inputs");
    for (int input = 0; input < mixer.Inputs(); ++input) {
        json.BeginObject();
        json.Int("nominal", mixer.InputNominal(input));
        WriteSignal(json, meters.InputSignal(input));
        json.BeginArray("monitor");
        for (int bus = 0; bus < mixer.Outputs(); ++bus) {
            const MonitorCell& cell = mixer.Cell(input, bus);
            json.BeginObject();
            json.Int("gain", cell.gain);
            json.Int("mute", cell.mute);
            json.Int("solo", cell.solo);
            json.Int("pan", cell.pan);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// Both arrays have one element per output. Only pipes carry a signal, and only busses carry a
// nominal level.
void WriteOutputs(JsonWriter& json, const Mixer& mixer, const Meters& meters) {
    json.BeginArray("pipes");
    for (int pipe = 0; pipe < mixer.Outputs(); ++pipe) {
        json.BeginObject();
        json.Int("gain", mixer.Pipe(pipe).gain);
        json.Int("mute", mixer.Pipe(pipe).mute);
        WriteSignal(json, meters.PipeSignal(pipe));
        json.EndObject();
    }
    json.EndArray();
    json.BeginArray("busses");
    for (int bus = 0; bus < mixer.Outputs(); ++bus) {
        json.BeginObject();
        json.Int("gain", mixer.Bus(bus).gain);
        json.Int("mute", mixer.Bus(bus).mute);
        json.Int("nominal", mixer.OutputNominal(bus));
        json.EndObject();
    }
    json.EndArray();
}

void WriteClock(JsonWriter& json, const Mixer& mixer, const Meters& meters) {
    json.BeginObject("clock");
    const int32_t source = mixer.ClockSource();
    json.Int("source", source);
    // A source outside the name table gets an empty name instead of an out-of-bounds read.
    json.String("sourceName", source >= 0 && source < wire::kClockSourceCount
                                  ? wire::kClockSourceNames[source]
                                  : "");
    json.Int("rate", mixer.SampleRate());
    // The clock-present mask comes from the meters, not the mixer.
    json.Int("present", meters.ClockPresent());
    json.EndObject();
}

void WriteFaults(JsonWriter& json, const Faults& faults, const Trace& trace,
                 std::chrono::milliseconds flashDelay, bool flashBusy) {
    json.BeginObject("faults");
    json.Int("busy", faults.PendingBusy());
    // Every busy kind other than Driver is reported as "result".
    json.String("busyKind", faults.PendingBusyKind() == BusyKind::Driver ? "driver" : "result");
    json.Int("fail", faults.PendingFailures());
    json.Int("flashDelayMs", flashDelay.count());
    json.Bool("flashBusy", flashBusy);
    // With no active trace, the key is written as null, so the key is always present.
    if (trace.Active())
        json.String("trace", trace.File().string());
    else
        json.Null("trace");
    json.EndObject();
}

}  // namespace

std::string Interface::StateJson() const {
    // The mutex is held for the whole report, so every field comes from one snapshot; FlashBusy is
    // also read under it.
    std::lock_guard lock(impl->mutex);
    const Impl& state = *impl;
    JsonWriter json;
    json.BeginObject();
    json.String("name", state.name);
    json.String("model", state.traits.shortName);
    json.String("modelName", state.traits.name);
    json.Int("modelCode", state.traits.code);
    json.Bool("plugged", state.plugged);
    json.Int("firmwareVersion", state.firmwareVersion);
    json.String("firmwareVersionText", VersionText(state.firmwareVersion));
    json.Int("firmwareVersion2", state.firmwareVersion2);
    json.String("firmwareVersion2Text", VersionText(state.firmwareVersion2));
    json.Int("bufferSize", state.bufferSize);
    WriteClock(json, state.mixer, state.meters);
    json.Int("flags", state.mixer.Flags());
    WriteInputs(json, state.mixer, state.meters);
    WriteOutputs(json, state.mixer, state.meters);
    WriteFaults(json, state.faults, state.trace, state.flashDelay, state.FlashBusy());
    json.String("flashFile", state.flash.File().string());
    json.EndObject();
    // The writer's text is copied into the returned string.
    return json.Text();
}

}  // namespace coralsim
