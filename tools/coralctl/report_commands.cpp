// list, caps, info and meters: what the interface says about itself.
#include <chrono>
#include <cstdio>
#include <thread>

#include "tools/coralctl/commands.h"
#include "tools/coralctl/format.h"
#include "tools/coralctl/parse.h"

namespace coralctl {
namespace {

// The console polls its meters every 50 ms; --watch keeps the same pace.
constexpr std::chrono::milliseconds kMeterPeriod{50};
// How often a watch looks for an interface that went away.
constexpr std::chrono::milliseconds kReconnectPeriod{250};

// Returns kExitOk (0) when there are no arguments, so callers write `if (int code =
// NoArguments(...)) return code;` and go on only in that case.
int NoArguments(Session& session, Args args, std::string_view usage) {
    return args.empty() ? kExitOk : session.UsageError("no arguments expected", usage);
}

struct CapsField {
    const char* name;
    std::string (*show)(const CVelk1394&);
};

// Each caps line is a name and a function that reads it from the opened interface. The order of
// this table is the order printed. The vendor id is the vendor word shifted down by kVendorShift.
const CapsField kCapsFields[] = {
    {"vendor-id", [](const CVelk1394& d) { return FormatHex(d.VendorWord() >> wire::kVendorShift); }},
    {"model-code", [](const CVelk1394& d) { return FormatHex(d.ModelCode()); }},
    {"model-name", [](const CVelk1394& d) { return std::string(d.ModelName()); }},
    {"clock-sources",
     [](const CVelk1394& d) { return FormatHex(d.ClockSources()) + " " + FormatClockSources(d.ClockSources()); }},
    {"pipes", [](const CVelk1394& d) { return std::to_string(d.PipeCount()); }},
    {"output-meters", [](const CVelk1394& d) { return std::to_string(d.OutputMeterCount()); }},
    {"input-meters", [](const CVelk1394& d) { return std::to_string(d.InputMeterCount()); }},
    {"meter-reply-bytes", [](const CVelk1394& d) { return std::to_string(d.MeterBufferLength()); }},
    {"firmware-version", [](const CVelk1394& d) { return FormatVersion(d.FirmwareVersion()); }},
    {"firmware-version2", [](const CVelk1394& d) { return FormatVersion(d.FirmwareVersion2()); }},
};

}  // namespace

int RunList(Session& session, Args args) {
    if (int code = NoArguments(session, args, "list")) return code;
    CVelk1394List& list = session.List();
    // An empty list is a failure (exit 1), so a script can test for an attached interface with
    // `coralctl list`.
    if (list.Count() == 0) return session.Failure("no CoralBeam interface found");
    // The printed index is the one -d takes, since Session::Device looks up GetDevice(deviceIndex)
    // in the same list.
    for (int i = 0; i < list.Count(); ++i) {
        const CVelk1394& d = *list.GetDevice(i);
        session.Out() << i << "  " << d.ModelName() << "  " << FormatHex(d.ModelCode()) << "  "
                      << d.DevicePath() << "  firmware " << FormatVersion(d.FirmwareVersion())
                      << " " << FormatVersion(d.FirmwareVersion2()) << '\n';
    }
    return kExitOk;
}

int RunCaps(Session& session, Args args) {
    if (int code = NoArguments(session, args, "caps")) return code;
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    for (const CapsField& field : kCapsFields)
        session.Out() << field.name << ": " << field.show(*device) << '\n';
    return kExitOk;
}

int RunInfo(Session& session, Args args) {
    if (int code = NoArguments(session, args, "info")) return code;
    CVelk1394* device = session.Device();
    // The report itself is written by PrintDriverInfo. Here the interface only has to be opened
    // first.
    return device ? PrintDriverInfo(session, *device) : kExitFailure;
}

namespace {

struct MeterOptions {
    bool watch = false;
    // Without --watch this counts frames printed one below the other. With --watch and no --count,
    // it becomes 0.
    long frames = 1;  // 0: until interrupted
};

bool ParseMeterOptions(Args args, MeterOptions& options, std::string& error) {
    bool counted = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--watch") {
            options.watch = true;
        } else if (args[i] == "--count" && i + 1 < args.size()) {
            int count = 0;
            // ParseIndex refuses signs and text, and 0 is refused here. All of these share the one
            // --count message.
            if (!ParseIndex(args[++i], count, error) || count == 0) {
                error = "--count needs a number of frames above 0";
                return false;
            }
            options.frames = count;
            counted = true;
        } else {
            error = "unexpected argument '" + args[i] + "'";
            return false;
        }
    }
    // --count bounds a watch: "--watch --count 20" redraws 20 frames and stops.
    if (options.watch && !counted) options.frames = 0;
    return true;
}

// Redraws in place: back to the first line of the last frame, and each line
// cleared to its end so a shorter number leaves no trail.
void DrawFrame(std::ostream& out, const std::vector<std::string>& lines, size_t previousLines) {
    std::string text;
    // ESC[nF moves the cursor up n lines to column 1, back to the top of the frame drawn before.
    if (previousLines > 0) text += "\033[" + std::to_string(previousLines) + "F";
    // ESC[K is written after each line's text and clears the rest of the row. The first frame of a
    // watch gets plain newlines because nothing is there to overwrite.
    for (const std::string& line : lines) text += line + (previousLines > 0 ? "\033[K\n" : "\n");
    // The frame is built into one string and flushed once, so it appears whole rather than line by
    // line.
    out << text << std::flush;
}

}  // namespace

int RunMeters(Session& session, Args args) {
    MeterOptions options;
    std::string error;
    if (!ParseMeterOptions(args, options, error))
        return session.UsageError(error, "meters [--watch] [--count N]");
    CVelk1394* device = session.Device();
    if (!device) return kExitFailure;
    size_t drawn = 0;
    // The schedule advances by a fixed step from this start (next += period). Time spent reading
    // and drawing therefore does not add up to drift.
    auto next = std::chrono::steady_clock::now();
    for (long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (frame > 0) {
            next += kMeterPeriod;
            std::this_thread::sleep_until(next);
        }
        // The flag is checked after each sleep, so Ctrl+C stops within one period and before
        // another request.
        if (InterruptRequested().load()) break;
        const uint8_t* reply = device->GetMeters();
        // Without --watch, a missing reply is not retried and ends with the failure below.
        if (!reply && options.watch) {
            // Watching goes on through an unplug or a power cycle: the
            // interface is looked for again until it is back or Ctrl+C.
            session.Err() << "coralctl: meters: disconnected" << std::endl;
            // Reconnect returns null until the interface at the same index is back and of the same
            // model. The flag is also checked here, so Ctrl+C can end the wait with exit 0.
            while (!(device = session.Reconnect())) {
                std::this_thread::sleep_for(kReconnectPeriod);
                if (InterruptRequested().load()) return kExitOk;
            }
            session.Err() << "coralctl: meters: reconnected" << std::endl;
            drawn = 0;  // the messages moved the cursor: a fresh frame below them
            // Restarting the schedule from now keeps sleep_until from returning at once for each
            // period missed while disconnected, which would burst frames.
            next = std::chrono::steady_clock::now();
            // If this first request after reconnecting also fails, the command ends with the
            // failure below instead of waiting again.
            reply = device->GetMeters();
        }
        if (!reply) return session.Failure("meters: the meter request failed");
        const auto lines = FormatMeterFrame(reply, device->OutputMeterCount(), device->InputMeterCount());
        // Only a watch moves the cursor back; plain frames are appended.
        DrawFrame(session.Out(), lines, options.watch ? drawn : 0);
        drawn = lines.size();
    }
    return kExitOk;
}

}  // namespace coralctl
