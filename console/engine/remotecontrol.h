// The remote control in the engine: the OSC server's thread hands its
// datagrams to the engine's thread, where the dispatcher applies them to the
// mixer model and sends the answers and the feedback. Off unless started:
// by [Remote] OscPort (0 = off) and OscAddress in Mixquill.conf, by the
// settings dialog's Remote page, or for one run by mixquill --osc.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/remote/oscdispatcher.h"
#include "console/remote/oscserver.h"

// What Mixquill.conf says about the remote control.
struct RemoteSettings {
    uint16_t port = 0;  // 0: off
    QString address = QStringLiteral("127.0.0.1");
};
RemoteSettings ReadRemoteSettings();
void WriteRemoteSettings(const RemoteSettings& settings);
// What a run takes: Mixquill.conf's, or "[ADDRESS:]PORT" given for this
// run (--osc) instead; none (port 0) when that is not a listen address.
RemoteSettings RemoteSettingsForRun(const QString& listen);

// What one turn of the engine's thread takes of the remote control's work
// at most; the rest waits behind the events queued meanwhile (paint, the
// meter poll), so no packet or flood holds the thread for long. Within a
// turn the senders with work take turns a message each (remote::Turns).
inline constexpr size_t kDrainMessages = 64;
inline constexpr auto kDrainTime = std::chrono::milliseconds(5);

class RemoteControl : public QObject {
public:
    explicit RemoteControl(mixer::MixerModel& model, remote::Clock clock = nullptr);
    ~RemoteControl() override;

    // Listens on UDP `address`:`port`; false with `error` set when it
    // cannot (the port in use, an address that is not this machine's).
    bool Start(const QString& address, uint16_t port, QString& error);
    void Stop();
    bool Running() const { return server.Running(); }
    uint16_t Port() const { return server.Port(); }
    QString Address() const { return QString::fromStdString(server.Address()); }

    // After each meter poll of the window.
    void MetersPolled(const uint8_t* reply) { dispatcher.MetersPolled(reply); }
    std::vector<remote::Subscriber> Subscribers() { return dispatcher.Subscribers(); }
    remote::OscDispatcher& Dispatcher() { return dispatcher; }

    // Off, or on at `address`:`port`, and written to Mixquill.conf for the
    // next start; false with `error` when it cannot listen there (then it
    // is off and the file keeps what it had).
    bool Apply(bool on, const QString& address, uint16_t port, QString& error);

    // Datagrams dropped by the server's full queue.
    uint64_t Dropped() const { return server.Dropped(); }

private:
    // One turn: the messages of the datagrams waiting, kDrainMessages or
    // kDrainTime at most; queues the next turn when work is left.
    void Drain();
    void Schedule();

    remote::OscServer server;
    remote::OscDispatcher dispatcher;
    remote::Turns turns;  // the datagrams taken and not yet handled
    std::atomic<bool> scheduled{false};
};
