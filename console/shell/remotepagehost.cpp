/*
 * Answers the remote-control window's pages for the OSC remote and the browser remote. RemoteNow
 * and WebNow build a snapshot of whether each server runs, its address and port, and its clients
 * or links. ApplyRemote, ApplyWeb and RenewLink pass the page's request straight to the remote or
 * to the engine's web server, which reports a failure in error.
 */
#include "console/shell/remotepagehost.h"

#include "console/engine/engine.h"
#include "console/engine/remotecontrol.h"
#include "console/web/webserver.h"

settings::RemoteState RemotePageHost::RemoteNow() {
    settings::RemoteState state;
    state.on = remote.Running();
    const RemoteSettings stored = ReadRemoteSettings();
    // A running server shows the port and address it holds now; a stopped one shows the stored
    // settings.
    state.port = remote.Running() ? remote.Port() : stored.port;
    state.address = remote.Running() ? remote.Address() : stored.address;
    // One line per subscriber: a peer that takes meters and has 3 dropped reads as its address
    // text followed by " (meters), 3 dropped".
    for (const remote::Subscriber& s : remote.Subscribers())
        state.clients << QString::fromStdString(s.peer.Text()) +
                             (s.meters ? QStringLiteral(" (meters)") : QString()) +
                             (s.dropped ? QStringLiteral(", %1 dropped").arg(s.dropped) : QString());
    return state;
}

bool RemotePageHost::ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) {
    return remote.Apply(on, address, port, error);
}

settings::WebState WebPageHost::WebNow() {
    web::WebServer& server = engine.WebObject();
    settings::WebState state;
    state.on = server.Running();
    const web::WebSettings stored = web::ReadWebSettings();
    state.port = server.Running() ? server.Port() : stored.port;
    state.address = server.Running() ? server.Address() : stored.address;
    state.clients = int(server.ClientCount());
    const auto& links = server.AllLinks().All();
    for (size_t i = 0; i < links.size(); ++i) {
        const web::Link& link = links[i];
        // Any role other than Control or View is shown as "Mix: " with the name of the link's
        // pair.
        QString role = link.role == web::Role::Control ? QStringLiteral("Control")
                       : link.role == web::Role::View  ? QStringLiteral("View")
                                                       : QStringLiteral("Mix: %1").arg(server.PairName(link.pair));
        // The URL stays empty while the server is stopped; link i's URL is Url(i).
        state.links.push_back({role, server.Running() ? server.Url(i) : QString()});
    }
    return state;
}

bool WebPageHost::ApplyWeb(bool on, const QString& address, uint16_t port, QString& error) {
    return engine.WebObject().Apply(on, address, port, error);
}

void WebPageHost::RenewLink(size_t index) { engine.WebObject().Renew(index); }
