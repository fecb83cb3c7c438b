/*
 * Runs the engine without a window. HeadlessRunner looks at the device list on a timer until Look
 * opens a device of a known model as an Engine. It then starts the session, the meter poll, and
 * the OSC, MIDI and browser remotes as the run's options or Mixquill.conf say. Each event is
 * logged as one line on standard error. As an engine client the runner logs connection changes,
 * offline notes and refused sessions. RunHeadless wires a shutdown listener to Close, which stores
 * the session once, stops the remotes and quits the event loop.
 */
#include "console/headless/headless.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "console/engine/engine.h"
#include "console/engine/remotecontrol.h"
#include "console/headless/shutdown.h"
#include "console/midi/midicontrol.h"
#include "console/web/webserver.h"
#include "device/velk1394.h"

namespace {

void Log(const QString& line) {
    std::fprintf(stderr, "mixquill: %s\n", qPrintable(line));
    std::fflush(stderr);
}

class HeadlessRunner : public engine::IEngineClient {
public:
    HeadlessRunner(driver::Link& link, const HeadlessOptions& options) : link(link), options(options) {
        QObject::connect(&lookTimer, &QTimer::timeout, [this] { Look(); });
    }
    ~HeadlessRunner() {
        // Unregisters before the engine member is destroyed, so nothing the engine does while
        // going down calls into this runner.
        if (engine) engine->RemoveClient(this);
    }

    void Begin() {
        // One look at once, so an interface that is already there is taken without waiting a whole
        // interval (500 ms by default).
        Look();
        if (!engine) {
            Log(QStringLiteral("waiting for an interface"));
            lookTimer.start(options.lookIntervalMs);
        }
    }

    // The close, as the console's: the poll stops and the session goes to
    // the interface's flash when the interface answered.
    void Close() {
        lookTimer.stop();
        if (!engine) {
            Log(QStringLiteral("no interface was taken: nothing stored"));
        } else if (engine->Closed()) {
            return;
        } else {
            // Close(true) stores only when the interface is online and answered the last poll. The
            // result picks the log line.
            switch (engine->Close(true)) {
                case engine::Stored::Yes: Log(QStringLiteral("session stored in the interface's flash")); break;
                case engine::Stored::Offline:
                    Log(QStringLiteral("the interface is offline: the session was not stored"));
                    break;
                case engine::Stored::Unanswered:
                    Log(QStringLiteral("error: the interface did not answer every request: "
                                       "nothing was stored, the flash keeps its session"));
                    break;
                case engine::Stored::NotAsked: break;
            }
            // The remotes are stopped only after the store, so the session is stored before they
            // stop.
            if (engine->Remote()) engine->Remote()->Stop();
            midi.Stop();
            engine->StopWeb();
        }
        QCoreApplication::quit();
    }

    // ---- engine::IEngineClient
    void MetersPolled(const uint8_t*) override {}
    void ConnectionChanged(bool online) override {
        Log(online ? QStringLiteral("back: the %1 answers again").arg(ModelName())
                   : QStringLiteral("offline: the %1 does not answer").arg(ModelName()));
    }
    void NoteChanged() override {
        // The note is empty while online, so only offline notes are logged.
        if (engine && !engine->ConnectionNote().isEmpty())
            Log(QStringLiteral("offline%1").arg(engine->ConnectionNote()));
    }
    void ShowBadCrc() override { Log(QStringLiteral("error: Bad program CRC, program not loaded!")); }
    void UpdateCaption() override {}

private:
    QString ModelName() const { return engine ? QString::fromLatin1(engine->Model().name) : QString(); }

    // Takes the interface enumerated last, as the console does, once it is
    // there and of a model this console knows.
    void Look() {
        std::unique_ptr<CVelk1394List> list;
        try {
            // A list that cannot be made counts as no interface yet, and the timer looks again.
            list = std::make_unique<CVelk1394List>(link);
        } catch (const std::exception&) {
            return;
        }
        CVelk1394* device = list->GetDevice(0);
        if (!device) return;
        const QString name = QString::fromLatin1(device->ModelName()).trimmed();
        auto made = std::make_unique<engine::Engine>();
        // On a refusal the new engine and the list are dropped at the return, and the next look
        // builds them anew.
        if (!made->Open(device, std::move(list))) {
            // A refusal is logged only when the name differs from the last refused one. An unknown
            // device that stays plugged in is logged once, not every look.
            if (name != refusedName)
                Log(QStringLiteral("error: a %1 is connected, which this console does not know")
                        .arg(name.isEmpty() ? QStringLiteral("device") : name));
            refusedName = name;
            return;
        }
        lookTimer.stop();
        engine = std::move(made);
        engine->AddClient(this);
        Log(QStringLiteral("interface found: %1").arg(ModelName()));
        // The session is taken before the poll starts and before any remote opens, so the remotes
        // come up on a model that already holds the start-up session.
        engine->StartSession();
        engine->Start();
        StartRemote();
        StartMidi();
        StartWeb();
        // The tests' hook runs last, once every remote that was asked for has been tried.
        if (options.onStarted) options.onStarted(*engine);
    }

    void StartRemote() {
        const RemoteSettings settings = RemoteSettingsForRun(options.osc);
        // Port 0 is off: either from Mixquill.conf, or from an --osc value that did not parse.
        if (settings.port == 0) return;
        QString error;
        if (engine->StartRemote(settings.address, settings.port, error))
            Log(QStringLiteral("OSC remote control listening on %1:%2")
                    .arg(engine->Remote()->Address())
                    .arg(engine->Remote()->Port()));
        else
            Log(QStringLiteral("error: no OSC remote control: %1").arg(error));
    }

    void StartMidi() {
        const midi::MidiSettings settings = midi::MidiSettingsForRun(options.midi, options.midiApi);
        if (settings.mode == midi::SurfaceMode::Off) return;
        QString error;
        if (!midi.Start(*engine, settings, error)) {
            Log(error);
            return;
        }
        Log(QStringLiteral("MIDI %1 on %2 (%3)")
                .arg(settings.mode == midi::SurfaceMode::Mackie ? QStringLiteral("Mackie Control surface")
                                                                : QStringLiteral("learn"),
                     QString::fromStdString(midi.PortName()), midi::ApiText(settings.api)));
    }

    // The browser remote, and each of its links on a line of its own:
    // "control http://...", "view http://...", "mix Analog Out 3-4 http://...".
    void StartWeb() {
        const web::WebSettings settings = web::WebSettingsForRun(options.web);
        if (settings.port == 0) return;
        QString error;
        if (!engine->StartWeb(settings.address, settings.port, error)) {
            Log(QStringLiteral("error: no browser remote: %1").arg(error));
            return;
        }
        web::WebServer& server = *engine->Web();
        Log(QStringLiteral("browser remote listening on %1:%2").arg(server.Address()).arg(server.Port()));
        const auto& links = server.AllLinks().All();
        for (size_t i = 0; i < links.size(); ++i) {
            QString role = links[i].RoleWord();
            // Only mix links name their pair. The URL is looked up by the same index i as the
            // link.
            if (links[i].role == web::Role::Mix) role += QLatin1Char(' ') + server.PairName(links[i].pair);
            Log(QStringLiteral("link %1 %2").arg(role, server.Url(i)));
        }
    }

    driver::Link& link;
    const HeadlessOptions& options;
    QTimer lookTimer;
    std::unique_ptr<engine::Engine> engine;
    // After the engine: it goes first.
    midi::MidiControl midi;
    QString refusedName;
};

}  // namespace

int RunHeadless(driver::Link& link, const HeadlessOptions& options) {
    HeadlessRunner runner(link, options);
    ShutdownListener shutdown([&runner] { runner.Close(); });
    QString error;
    // A listener that cannot listen is logged, and the run goes on without it.
    if (!shutdown.Listen(error))
        Log(QStringLiteral("error: mixquill --quit cannot reach this engine: %1").arg(error));
    runner.Begin();
    // Returns once Close calls quit. The exit code is always 0.
    QCoreApplication::exec();
    return 0;
}
