// MIDI in the engine's faces: what Mixquill.conf's [Midi] group says
// (Surface = off, mackie or learn; Port: a text a hardware port's name
// contains, empty for the virtual "Mixquill Surface" ports; Api = alsa or
// jack; the learnt Bindings), what a run takes (--midi, --midi-api), and
// the running MIDI face with its port. The desk and mixquill --headless
// each own one.
//
// QtCore; no widgets.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "console/midi/learnsurface.h"
#include "console/midi/mackiesurface.h"
#include "console/midi/rtmiditransport.h"

namespace engine {
class Engine;
}

namespace midi {

enum class SurfaceMode : uint8_t { Off, Mackie, Learn };

struct MidiSettings {
    SurfaceMode mode = SurfaceMode::Off;
    QString port;  // empty: the virtual ports
    Api api = Api::Alsa;
    std::vector<Binding> bindings;
};

// "off", "mackie", "learn" / "alsa", "jack": false for anything else.
bool ParseMode(const QString& text, SurfaceMode& mode);
bool ParseApi(const QString& text, Api& api);
QString ModeText(SurfaceMode mode);
QString ApiText(Api api);

// Bindings the file holds that do not read (a control or an address this
// console does not know) are left out, each with one line on standard error.
MidiSettings ReadMidiSettings();
void WriteMidiSettings(const MidiSettings& settings);
// What a run takes: Mixquill.conf's, with --midi and --midi-api (when
// given, already checked) instead of its Surface and Api.
MidiSettings MidiSettingsForRun(const QString& mode, const QString& api);

class MidiControl {
public:
    MidiControl() = default;
    ~MidiControl();
    MidiControl(const MidiControl&) = delete;
    MidiControl& operator=(const MidiControl&) = delete;

    // Stops what runs and starts what `settings` say on `engine` (open);
    // false with `error` (one line) when the MIDI system is not there.
    // Learnt bindings are written to Mixquill.conf as they change.
    bool Start(engine::Engine& engine, const MidiSettings& settings, QString& error);
    // The same over a port of the caller's (a test's emulated surface),
    // named `portName`.
    void Attach(engine::Engine& engine, const MidiSettings& settings, std::unique_ptr<Transport> port,
                const std::string& portName);
    void Stop();
    bool Running() const { return transport != nullptr; }
    const MidiSettings& Settings() const { return settings; }
    // Called when learn's state or bindings change.
    std::function<void()> changed;

    MackieSurface* Mackie() const { return mackie.get(); }
    LearnSurface* Learn() const { return learn.get(); }
    Transport* Port() const { return transport.get(); }
    // The hardware port taken, or the virtual ports' name.
    const std::string& PortName() const { return portName; }

private:
    MidiSettings settings;
    std::unique_ptr<Transport> transport;
    std::string portName;
    std::unique_ptr<MackieSurface> mackie;
    std::unique_ptr<LearnSurface> learn;
};

}  // namespace midi
