/*
 * Keeps the remote control's port and address in the user's native settings under the group
 * "Remote", picks what a run uses (the file's values or a listen string given for the run), and
 * runs the RemoteControl. The OSC server receives on its own thread and only wakes the engine's
 * thread through Schedule, which keeps at most one Drain queued. Drain hands the peers the server
 * found unreachable to the dispatcher, then feeds waiting messages through the turns in bounded
 * batches and queues itself again while work is left. Stop also clears the datagrams taken but not
 * yet handled.
 */
#include "console/engine/remotecontrol.h"

#include <QMetaObject>
#include <QSettings>
#include <string>


namespace {

const QString kGroup = QStringLiteral("Remote");
const QString kPort = QStringLiteral("OscPort");
const QString kAddress = QStringLiteral("OscAddress");

QSettings Open() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velk"),
                     QStringLiteral("Mixquill"));
}

}  // namespace

RemoteSettings ReadRemoteSettings() {
    QSettings settings = Open();
    settings.beginGroup(kGroup);
    RemoteSettings values;
    bool ok = false;
    // A port that is missing, not a number, or outside 1..65535 keeps the default 0 (off): "70000"
    // parses but is dropped.
    const int port = settings.value(kPort).toString().trimmed().toInt(&ok);
    if (ok && port > 0 && port <= 65535) values.port = uint16_t(port);
    const QString address = settings.value(kAddress).toString().trimmed();
    // An empty address keeps the default 127.0.0.1.
    if (!address.isEmpty()) values.address = address;
    return values;
}

RemoteSettings RemoteSettingsForRun(const QString& listen) {
    if (listen.isEmpty()) return ReadRemoteSettings();
    std::string address;
    uint16_t port = 0;
    if (!remote::ParseListen(listen.toStdString(), "127.0.0.1", address, port)) return {0, {}};
    return {port, QString::fromStdString(address)};
}

void WriteRemoteSettings(const RemoteSettings& values) {
    QSettings settings = Open();
    settings.beginGroup(kGroup);
    settings.setValue(kPort, int(values.port));
    settings.setValue(kAddress, values.address);
}

RemoteControl::RemoteControl(mixer::MixerModel& model, remote::Clock clock)
    : dispatcher(
          model,
          [this](const remote::Peer& to, const void* data, size_t size) {
              server.Send(to, data, size);
          },
          std::move(clock)) {}

RemoteControl::~RemoteControl() { Stop(); }

bool RemoteControl::Start(const QString& address, uint16_t port, QString& error) {
    std::string why;
    // Runs on the server's thread: only a queued call reaches the engine's.
    const auto wake = [this] { Schedule(); };
    if (server.Start(address.toStdString(), port, wake, why)) return true;
    error = QString::fromStdString(why);
    return false;
}

void RemoteControl::Stop() {
    server.Stop();
    turns.Clear();
}

bool RemoteControl::Apply(bool on, const QString& address, uint16_t port, QString& error) {
    // Stopping first means a failed start leaves the remote off, and the return before the write
    // keeps the file's old values.
    Stop();
    if (on && !Start(address, port, error)) return false;
    // Off is stored as port 0, with the address kept for the next time it is turned on.
    WriteRemoteSettings({uint16_t(on ? port : 0), address});
    return true;
}

void RemoteControl::Schedule() {
    // One turn queued at a time, whoever asks (the server's thread or the
    // turn before).
    if (!scheduled.exchange(true))
        QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
}

void RemoteControl::Drain() {
    // Cleared before the work is taken, so a wake that arrives during this turn queues another
    // Drain instead of being lost.
    scheduled = false;
    for (const remote::Peer& gone : server.TakeUnreachable()) dispatcher.Unreachable(gone);
    if (turns.Take(server.Received(), dispatcher, kDrainMessages, kDrainTime)) Schedule();
}
