#include "console/shell/remotepagehost.h"

#include "console/engine/remotecontrol.h"

settings::RemoteState RemotePageHost::RemoteNow() {
    settings::RemoteState state;
    state.on = remote.Running();
    const RemoteSettings stored = ReadRemoteSettings();
    state.port = remote.Running() ? remote.Port() : stored.port;
    state.address = remote.Running() ? remote.Address() : stored.address;
    for (const remote::Subscriber& s : remote.Subscribers())
        state.clients << QString::fromStdString(s.peer.Text()) +
                             (s.meters ? QStringLiteral(" (meters)") : QString()) +
                             (s.dropped ? QStringLiteral(", %1 dropped").arg(s.dropped) : QString());
    return state;
}

bool RemotePageHost::ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) {
    return remote.Apply(on, address, port, error);
}
