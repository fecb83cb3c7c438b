// The mixer's engine: everything of the mixer's life that needs no window.
// It owns the interface it opened, the mixer model and its history, the
// session buffer, the 50 ms meter poll with its offline and reconnect
// rules, the read-back of the displayed pair, the session commands and the
// store in flash at the end, and the remote control. The desk window, the
// remotes and the headless runner are its faces: they send intentions to
// the model (writes, the bus switch, a load) and draw from what the model
// and the engine announce. It runs alone in `mixquill --headless`.
//
// QtCore only (its timers run on the thread that made it); no widgets.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/mixer/history.h"
#include "console/mixer/mixermodel.h"
#include "console/model/modelinfo.h"
#include "console/sessions/sessionrecord.h"

class CVelk1394;
class CVelk1394List;
class RemoteControl;
namespace web {
class WebServer;
}

namespace engine {

// What a face hears from the engine beside the model's changes.
class IEngineClient {
public:
    // After each answered meter poll, with the reply (kept until the next).
    virtual void MetersPolled(const uint8_t* reply) = 0;
    // Gone offline, or back and read again (after the model's own
    // Connection change, and after the read-back that follows a return).
    virtual void ConnectionChanged(bool online) = 0;
    // The connection note changed while offline (ConnectionNote()).
    virtual void NoteChanged() = 0;
    // A session that was refused as damaged: "Bad program CRC, program not
    // loaded!".
    virtual void ShowBadCrc() = 0;
    // The session name is new, or the caption's parts changed.
    virtual void UpdateCaption() = 0;

protected:
    ~IEngineClient() = default;
};

// How the store at the end went.
enum class Stored {
    Yes,          // the session is in the interface's flash
    Offline,      // the interface was offline or did not answer the last poll
    Unanswered,   // a request of the capture, the erase or a write went unanswered
    NotAsked,     // a run that stores nothing (a picture), or no interface
};

class Engine : public QObject, private mixer::IDeskWindow {
public:
    static constexpr int kMeterIntervalMs = 50;
    // Polls in a row without an answer that take the engine offline.
    static constexpr int kFailedPollsOffline = 3;
    // While offline, the device list is looked at this often.
    static constexpr int kReconnectIntervalMs = 100;
    // The displayed pair's values are all read again within this many ticks
    // (spread evenly), and never more than kMaxRefreshPerTick a tick.
    static constexpr int kRefreshTicks = 16;
    static constexpr int kMaxRefreshPerTick = 20;
    // The cells a face watches beside the displayed pair (the matrix) are
    // all read again within this many ticks (about a second), spread
    // evenly, and never more than kMaxWatchedPerTick a tick.
    static constexpr int kWatchedRefreshTicks = 20;
    static constexpr int kMaxWatchedPerTick = 48;

    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opens `device` and recognises its model: false, with nothing made,
    // for an interface this console does not know. The engine keeps `list`
    // (the device's own list) when given one.
    bool Open(CVelk1394* device, std::unique_ptr<CVelk1394List> list = nullptr);
    bool IsOpen() const { return mixer != nullptr; }

    // The start-up's session: the console's copy of the interface's flags,
    // a capture, and the names and gangs of the flash session (or the
    // defaults). Names set before stay unless the flash has others.
    void StartSession();
    // Starts the meter poll and counts the solos.
    void Start();
    // Stops the poll and the reconnect, and stores the session in flash
    // when `store` and the interface is online and answered the last poll.
    // Once only; later calls store nothing.
    Stored Close(bool store);
    bool Closed() const { return closed; }

    void AddClient(IEngineClient* client);
    void RemoveClient(IEngineClient* client);
    // A face says which cells the user has in hand (a drag, an open
    // dialog): the read-back leaves them alone.
    using HandCheck = std::function<bool(const mixer::Cell&)>;
    void SetInHand(HandCheck check) { inHand = std::move(check); }
    // A face that shows cells beyond the displayed pair has them read back
    // too while it is open (a second walk, beside the displayed pair's).
    // Its hand check guards both walks, so a cell it has in hand is not
    // overwritten by the read-back of either. One set at a time: watching
    // again replaces it; Unwatch ends it.
    void WatchCells(std::vector<mixer::Cell> cells, HandCheck check);
    void UnwatchCells();
    const std::vector<mixer::Cell>& WatchedCells() const { return watched; }

    // ---- what the engine owns (after Open)
    mixer::MixerModel& Mixer() const { return *mixer; }
    mixer::History& History() const { return *history; }
    CVelk1394* Device() const { return device; }
    const ModelInfo& Model() const { return model; }
    uint32_t ModelCode() const { return modelCode; }
    session::Record& SessionRecord() { return sessionRecord; }

    // ---- the poll and the connection
    void MeterPing();
    bool MeterTimerActive() const { return meterTimer.isActive(); }
    bool Online() const { return mixer && mixer->Online(); }
    // What a caption adds while offline: " - disconnected", or why an
    // interface that is there is not taken. Empty online.
    const QString& ConnectionNote() const { return connectionNote; }
    // Looks at the device list once, as the offline timer does.
    void TryReconnect();
    // The read-back of the displayed pair's values on the meter ticks; on
    // unless turned off (the benchmark's comparison).
    void SetRefreshEnabled(bool on) { refreshEnabled = on; }
    // The cells the read-back walks for the displayed pair, in its order.
    std::vector<mixer::Cell> DisplayedCells() const;

    // ---- session commands
    // Loads a record through the model as one step of the history.
    int LoadSession(session::Record& record);

    // ---- the remote control: off until started
    bool StartRemote(const QString& address, uint16_t port, QString& error);
    void StopRemote();
    RemoteControl* Remote() const { return remote.get(); }
    // The remote control, made stopped when there is none yet.
    RemoteControl& RemoteObject();

    // ---- the browser remote: off until started
    bool StartWeb(const QString& address, uint16_t port, QString& error);
    void StopWeb();
    web::WebServer* Web() const { return webServer.get(); }
    // The browser remote, made stopped when there is none yet.
    web::WebServer& WebObject();

private:
    // ---- mixer::IDeskWindow
    void ShowBadCrc() override;
    void UpdateCaption() override;

    void PollFailed();
    void GoOffline();
    void SetNote(const QString& note);
    void ReadBack();
    void RefreshDisplayedValues();
    void RefreshWatchedValues();
    bool Held(const mixer::Cell& cell) const;
    template <typename F>
    void TellClients(F f);

    CVelk1394* device = nullptr;
    std::unique_ptr<CVelk1394List> ownList;
    // The list the interface was found in again.
    std::unique_ptr<CVelk1394List> reconnectedList;
    ModelInfo model{};
    uint32_t modelCode = 0;
    std::unique_ptr<mixer::MixerModel> mixer;
    std::unique_ptr<mixer::History> history;
    session::Record sessionRecord{};
    // After the model: it goes first, with its subscription to the model.
    std::unique_ptr<RemoteControl> remote;
    std::unique_ptr<web::WebServer> webServer;

    std::vector<IEngineClient*> clients;
    HandCheck inHand;
    std::vector<mixer::Cell> watched;
    HandCheck watchedInHand;
    size_t watchedNext = 0;
    QTimer meterTimer;
    QTimer reconnectTimer;
    int failedPolls = 0;
    QString connectionNote;
    size_t refreshNext = 0;
    bool refreshEnabled = true;
    bool closed = false;
};

}  // namespace engine
