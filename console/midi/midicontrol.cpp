/*
 * Reads and writes the [Midi] group of the user's settings and runs one MIDI face over one port.
 * ReadMidiSettings parses Surface, Api, Port and Bindings, falling back to off and alsa on unknown
 * text, and MidiSettingsForRun lays the command line's mode and api over that. MidiControl::Start
 * opens a real port and hands it to Attach, which builds a Mackie surface for Mackie mode and a
 * learn surface otherwise. Stop releases the faces before the transport they were built on. With a
 * learn surface, each change to the learnt bindings is written back to the file.
 */
#include "console/midi/midicontrol.h"

#include <QSettings>
#include <QStringList>
#include <cstdio>

#include "console/engine/engine.h"

namespace midi {

namespace {

const QString kGroup = QStringLiteral("Midi");
const QString kSurface = QStringLiteral("Surface");
const QString kPort = QStringLiteral("Port");
const QString kApi = QStringLiteral("Api");
const QString kBindings = QStringLiteral("Bindings");
// A binding in the file: "CONTROL -> ADDRESS", e.g. "cc7 1 7 -> /input/1/bus/1/fader".
const QString kArrow = QStringLiteral(" -> ");

// Each call builds a fresh settings object on the user-scope native store, so every read or write
// starts from what the store holds then.
QSettings Open() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velk"),
                     QStringLiteral("Mixquill"));
}

}  // namespace

// Matching ignores case and surrounding spaces, so " Mackie " gives Mackie; on unknown text it
// returns false and leaves mode as it was.
bool ParseMode(const QString& text, SurfaceMode& mode) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("off")) mode = SurfaceMode::Off;
    else if (t == QLatin1String("mackie")) mode = SurfaceMode::Mackie;
    else if (t == QLatin1String("learn")) mode = SurfaceMode::Learn;
    else return false;
    return true;
}

bool ParseApi(const QString& text, Api& api) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("alsa")) api = Api::Alsa;
    else if (t == QLatin1String("jack")) api = Api::Jack;
    else return false;
    return true;
}

// Off and any value outside the enum fall through to "off", so the text always reads back through
// ParseMode.
QString ModeText(SurfaceMode mode) {
    switch (mode) {
        case SurfaceMode::Mackie: return QStringLiteral("mackie");
        case SurfaceMode::Learn: return QStringLiteral("learn");
        case SurfaceMode::Off: break;
    }
    return QStringLiteral("off");
}

// Any value but Jack is written as "alsa".
QString ApiText(Api api) { return api == Api::Jack ? QStringLiteral("jack") : QStringLiteral("alsa"); }

MidiSettings ReadMidiSettings() {
    QSettings file = Open();
    file.beginGroup(kGroup);
    MidiSettings s;
    // An absent or unknown Surface reads as off, and an absent or unknown Api reads as alsa.
    if (!ParseMode(file.value(kSurface).toString(), s.mode)) s.mode = SurfaceMode::Off;
    if (!ParseApi(file.value(kApi).toString(), s.api)) s.api = Api::Alsa;
    s.port = file.value(kPort).toString().trimmed();
    for (const QString& line : file.value(kBindings).toStringList()) {
        // A line with no arrow yields no control and an empty address, so it falls into the
        // rejection below; the address must also start with '/'.
        const int arrow = line.indexOf(kArrow);
        const auto control = arrow < 0 ? std::nullopt : learn::Parse(line.left(arrow).trimmed().toStdString());
        const std::string address = arrow < 0 ? std::string() : line.mid(arrow + kArrow.size()).trimmed().toStdString();
        if (!control || address.empty() || address[0] != '/') {
            // Only the first 80 characters of the bad line are echoed.
            std::fprintf(stderr, "mixquill: [Midi] binding \"%s\" ignored: not CONTROL -> ADDRESS\n",
                         qPrintable(line.left(80)));
            continue;
        }
        s.bindings.push_back({*control, address});
    }
    return s;
}

void WriteMidiSettings(const MidiSettings& s) {
    QSettings file = Open();
    file.beginGroup(kGroup);
    file.setValue(kSurface, ModeText(s.mode));
    file.setValue(kPort, s.port);
    file.setValue(kApi, ApiText(s.api));
    QStringList lines;
    for (const Binding& b : s.bindings)
        lines << QString::fromStdString(learn::Text(b.control)) + kArrow + QString::fromStdString(b.address);
    file.setValue(kBindings, lines);
}

MidiSettings MidiSettingsForRun(const QString& mode, const QString& api) {
    MidiSettings s = ReadMidiSettings();
    // An empty override keeps the file's value; an unparsable one also keeps it, because the Parse
    // functions assign only on success.
    if (!mode.isEmpty()) ParseMode(mode, s.mode);
    if (!api.isEmpty()) ParseApi(api, s.api);
    return s;
}

MidiControl::~MidiControl() { Stop(); }

// The faces are released before the transport they were built on.
void MidiControl::Stop() {
    mackie.reset();
    learn.reset();
    transport.reset();
}

bool MidiControl::Start(engine::Engine& engine, const MidiSettings& s, QString& error) {
    // Whatever ran before is stopped even when the new mode is off, so after an off start
    // Running() is false and PortName() is empty.
    Stop();
    settings = s;
    portName.clear();
    if (s.mode == SurfaceMode::Off) return true;
    std::string why;
    auto port = RtMidiTransport::Open(s.api, s.port.toStdString(), why);
    if (!port) {
        error = QString::fromStdString(why);
        return false;
    }
    // When the transport reports no port name, the configured port text is used as the name
    // instead.
    const std::string name = port->PortName().empty() ? s.port.toStdString() : port->PortName();
    Attach(engine, s, std::move(port), name);
    return true;
}

void MidiControl::Attach(engine::Engine& engine, const MidiSettings& s, std::unique_ptr<Transport> port,
                         const std::string& name) {
    // Stop first, so a second Attach replaces the running face; on empty pointers Stop does
    // nothing, so the repeat after Start is harmless.
    Stop();
    settings = s;
    portName = name;
    transport = std::move(port);
    if (s.mode == SurfaceMode::Mackie) {
        mackie = std::make_unique<MackieSurface>(engine, *transport);
        return;
    }
    // Any mode other than Mackie builds a learn surface here, seeded with the stored bindings.
    learn = std::make_unique<LearnSurface>(engine.Mixer(), *transport, s.bindings);
    // The owner's hook runs on every change, but the file is rewritten only when the bindings
    // differ from the last ones kept, so state-only changes cause no write.
    learn->changed = [this] {
        if (changed) changed();
        if (learn->Bindings() == settings.bindings) return;
        settings.bindings = learn->Bindings();
        // The file is read again so that Surface, Port and Api keep their stored values rather
        // than this run's overrides; only Bindings is replaced.
        MidiSettings kept = ReadMidiSettings();
        kept.bindings = settings.bindings;
        WriteMidiSettings(kept);
    };
}

}  // namespace midi
