#include "console/engine/engine.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "console/engine/remotecontrol.h"
#include "console/model/modeltable.h"
#include "console/web/webserver.h"
#include "device/velk1394.h"

namespace engine {

namespace {

const QString kDisconnected = QStringLiteral(" - disconnected");

}  // namespace

Engine::Engine() {
    meterTimer.setInterval(kMeterIntervalMs);
    connect(&meterTimer, &QTimer::timeout, this, [this] { MeterPing(); });
    connect(&reconnectTimer, &QTimer::timeout, this, [this] { TryReconnect(); });
}

Engine::~Engine() {
    meterTimer.stop();
    reconnectTimer.stop();
    // The remotes go first: they listen to the model.
    webServer.reset();
    remote.reset();
}

bool Engine::Open(CVelk1394* dev, std::unique_ptr<CVelk1394List> list) {
    dev->Open();
    const ModelInfo* found = FindModel(dev->ModelName());
    // A name of the table with a model code of neither model is not an
    // interface this console knows how to lay out.
    if (!found || !IsKnownModelCode(dev->ModelCode())) return false;
    device = dev;
    ownList = std::move(list);
    model = *found;
    modelCode = dev->ModelCode();
    mixer = std::make_unique<mixer::MixerModel>(device, model);
    mixer->SetWindow(this);
    history = std::make_unique<mixer::History>(*mixer);
    return true;
}

void Engine::StartSession() {
    // The console's copy of the flag word starts as the interface's own, so
    // a session stored before the settings dialog was opened keeps the
    // interface's digital format.
    int32_t flags = -1;
    if (mixer->GetFlags(flags) && flags != -1) mixer->SetInterfaceFlags(uint32_t(flags));
    mixer->Capture(sessionRecord);
    mixer->LoadStartupNames(sessionRecord);
}

void Engine::Start() {
    meterTimer.start();
    mixer->CountSolos();
}

Stored Engine::Close(bool store) {
    if (closed) return Stored::NotAsked;
    closed = true;
    meterTimer.stop();
    reconnectTimer.stop();
    if (!store || !mixer) return Stored::NotAsked;
    if (!mixer->Online() || !mixer->LastMeters()) return Stored::Offline;
    return mixer->SaveSessionToFlash(sessionRecord) ? Stored::Yes : Stored::Unanswered;
}

void Engine::AddClient(IEngineClient* client) { clients.push_back(client); }

void Engine::RemoveClient(IEngineClient* client) { std::erase(clients, client); }

template <typename F>
void Engine::TellClients(F f) {
    // A copy: a client may leave while it is told.
    const std::vector<IEngineClient*> now = clients;
    for (IEngineClient* client : now)
        if (std::find(clients.begin(), clients.end(), client) != clients.end()) f(*client);
}

void Engine::ShowBadCrc() {
    TellClients([](IEngineClient& c) { c.ShowBadCrc(); });
}

void Engine::UpdateCaption() {
    TellClients([](IEngineClient& c) { c.UpdateCaption(); });
}

// ---------------------------------------------------------------- the poll

void Engine::MeterPing() {
    if (!Online()) return;
    const uint8_t* lastMeters = mixer->PollMeters();
    // An interface that did not answer leaves everything as last drawn,
    // until it has failed often enough to count as gone.
    if (!lastMeters) {
        PollFailed();
        return;
    }
    failedPolls = 0;
    if (remote) remote->MetersPolled(lastMeters);
    if (webServer) webServer->MetersPolled(lastMeters);
    TellClients([lastMeters](IEngineClient& c) { c.MetersPolled(lastMeters); });
    RefreshDisplayedValues();
    RefreshWatchedValues();
}

std::vector<mixer::Cell> Engine::DisplayedCells() const {
    using mixer::Param;
    std::vector<mixer::Cell> cells;
    if (!mixer) return cells;
    const uint16_t bus = mixer->DisplayedBus();
    for (int i = 0; i < model.inputStripCount && i < mixer::kMaxChannels; ++i) {
        const auto input = uint16_t(i);
        cells.insert(cells.end(), {{Param::MonitorPan, input, bus},
                                   {Param::MonitorSolo, input, bus},
                                   {Param::MonitorMute, input, bus},
                                   {Param::MonitorGain, input, bus}});
    }
    for (uint16_t side = 0; side < 2; ++side)
        cells.insert(cells.end(), {{Param::PipeMute, uint16_t(bus + side), 0},
                                   {Param::PipeGain, uint16_t(bus + side), 0}});
    // A model that mutes busses by pairs shows the pair's first bus only.
    const uint16_t masters = model.busPairMute == 0 ? 2 : 1;
    for (uint16_t side = 0; side < masters; ++side)
        cells.insert(cells.end(), {{Param::BusGain, uint16_t(bus + side), 0},
                                   {Param::BusMute, uint16_t(bus + side), 0}});
    return cells;
}

// A few of the shown values a tick, so that the whole pair is read again
// within kRefreshTicks ticks; a cell in the user's hand is left alone.
void Engine::RefreshDisplayedValues() {
    if (!refreshEnabled) return;
    const std::vector<mixer::Cell> cells = DisplayedCells();
    if (cells.empty()) return;
    const size_t count = cells.size();
    const size_t perTick = std::min<size_t>((count + kRefreshTicks - 1) / kRefreshTicks,
                                            size_t(kMaxRefreshPerTick));
    for (size_t i = 0; i < perTick && Online(); ++i) {
        const mixer::Cell& cell = cells[refreshNext % count];
        if (!Held(cell)) mixer->Refresh(cell);
        refreshNext = (refreshNext + 1) % count;
    }
}

bool Engine::Held(const mixer::Cell& cell) const {
    return (inHand && inHand(cell)) || (watchedInHand && watchedInHand(cell));
}

void Engine::WatchCells(std::vector<mixer::Cell> cells, HandCheck check) {
    watched = std::move(cells);
    watchedInHand = std::move(check);
    watchedNext = 0;
}

void Engine::UnwatchCells() {
    watched.clear();
    watchedInHand = nullptr;
    watchedNext = 0;
}

// The watched cells the same way: a share of them each tick, so that the
// whole set is read again within kWatchedRefreshTicks ticks.
void Engine::RefreshWatchedValues() {
    if (!refreshEnabled || watched.empty()) return;
    const size_t count = watched.size();
    const size_t perTick = std::min<size_t>((count + kWatchedRefreshTicks - 1) / kWatchedRefreshTicks,
                                            size_t(kMaxWatchedPerTick));
    for (size_t i = 0; i < perTick && Online() && !watched.empty(); ++i) {
        // A copy: a listener told of a change may make the face watch anew.
        const mixer::Cell cell = watched[watchedNext % watched.size()];
        watchedNext = (watchedNext + 1) % watched.size();
        if (!Held(cell)) mixer->Refresh(cell);
    }
}

// ---------------------------------------------------------------- the connection

void Engine::PollFailed() {
    if (++failedPolls >= kFailedPollsOffline && Online()) GoOffline();
}

void Engine::GoOffline() {
    // The note first: the faces show it when they hear the model go offline.
    connectionNote = kDisconnected;
    mixer->SetOnline(false);
    TellClients([](IEngineClient& c) { c.ConnectionChanged(false); });
    reconnectTimer.start(kReconnectIntervalMs);
}

void Engine::SetNote(const QString& note) {
    if (note == connectionNote) return;
    connectionNote = note;
    TellClients([](IEngineClient& c) { c.NoteChanged(); });
}

// The list is built only from what the driver lists: an interface that is
// listed but does not answer (unplugged) costs one failed open.
void Engine::TryReconnect() {
    if (!mixer || Online() || closed) return;
    std::unique_ptr<CVelk1394List> list;
    try {
        list = std::make_unique<CVelk1394List>(device->UsedLink());
    } catch (const std::exception&) {
        return;
    }
    // The interface enumerated last, as at start.
    CVelk1394* found = list->GetDevice(0);
    if (found && (std::strcmp(found->ModelName(), model.name) != 0 || found->ModelCode() != modelCode)) {
        const QString name = QString::fromLatin1(found->ModelName()).trimmed();
        SetNote(QStringLiteral(" - a %1 is connected; restart to use it")
                    .arg(name.isEmpty() ? QStringLiteral("another interface") : name));
        return;
    }
    if (!found) {
        SetNote(kDisconnected);
        return;
    }
    found->Open();
    // An interface listed but gone again before it could be opened is no
    // interface: the engine stays offline and looks again.
    if (found->OpenCount() == 0) {
        SetNote(kDisconnected);
        return;
    }
    device->Close();
    device = found;
    mixer->SetDevice(found);
    // The earlier list goes once nothing uses its device.
    reconnectedList = std::move(list);
    reconnectTimer.stop();
    failedPolls = 0;
    connectionNote.clear();
    mixer->SetOnline(true);
    ReadBack();
    TellClients([](IEngineClient& c) { c.ConnectionChanged(true); });
    MeterPing();  // the meters run again at once
}

// What the set-up reads, in its order, but the names and gang states: the
// engine's are newer than the flash's.
void Engine::ReadBack() {
    int32_t flags = -1;
    if (mixer->GetFlags(flags) && flags != -1) mixer->SetInterfaceFlags(uint32_t(flags));
    int32_t source = -1, rate = -1;
    mixer->GetClock(source, rate);
    for (int channel = 0; channel < model.analogInputs; ++channel) {
        int32_t level = 0;
        mixer->GetInputNominal(channel, level);
    }
    for (int channel = 0; channel < model.analogOutputs; ++channel) {
        int32_t level = 0;
        mixer->GetOutputNominal(channel, level);
    }
    mixer->SelectBus(mixer->DisplayedBus());
    mixer->CountSolos();
}

// ---------------------------------------------------------------- sessions

int Engine::LoadSession(session::Record& record) {
    if (!Online()) return 0;
    history->BeginGesture();
    int loaded = 0;
    {
        mixer::MixerModel::OriginScope scope(*mixer, mixer::Origin::Session);
        loaded = mixer->LoadSession(record);
    }
    history->EndGesture();
    return loaded;
}

// ---------------------------------------------------------------- the remote control

RemoteControl& Engine::RemoteObject() {
    if (!remote) remote = std::make_unique<RemoteControl>(*mixer);
    return *remote;
}

bool Engine::StartRemote(const QString& address, uint16_t port, QString& error) {
    if (!mixer) {
        error = QStringLiteral("no interface");
        return false;
    }
    return RemoteObject().Start(address, port, error);
}

void Engine::StopRemote() {
    if (remote) remote->Stop();
}

// ---------------------------------------------------------------- the browser remote

web::WebServer& Engine::WebObject() {
    if (!webServer) webServer = std::make_unique<web::WebServer>(*mixer);
    return *webServer;
}

bool Engine::StartWeb(const QString& address, uint16_t port, QString& error) {
    if (!mixer) {
        error = QStringLiteral("no interface");
        return false;
    }
    return WebObject().Start(address, port, error);
}

void Engine::StopWeb() {
    if (webServer) webServer->Stop();
}

}  // namespace engine
