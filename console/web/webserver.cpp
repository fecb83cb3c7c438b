/*
 * Serves the browser remote. A small HTTP server hands out built-in page files and upgrades /ws to
 * WebSockets, which Admit checks against an address back-off, the Origin, the link token and a
 * client limit. Each admitted client gets either the full state its link may see or, when
 * reconnecting, the numbered changes it missed from a bounded ring. OnChange numbers each model
 * change and sends it to the clients whose link Sees it. Received parses JSON requests, checks
 * rate, permission and type, and applies them under a remote origin. MetersPolled sends throttled
 * meter levels.
 */
#include "console/web/webserver.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "console/mixer/gangrule.h"
#include "device/wire.h"

namespace web {

using remote::Target;
using What = remote::Target::What;
using mixer::NameKind;
using mixer::Param;

namespace {

// ---------------------------------------------------------------- the page

struct PageFile {
    const char* path;
    const char* mime;
};
// These are the only paths served; any other path, or one the resource lacks, falls to
// missingHandler.
constexpr PageFile kPageFiles[] = {
    {"/index.html", "text/html; charset=utf-8"},
    {"/style.css", "text/css; charset=utf-8"},
    {"/app.js", "text/javascript; charset=utf-8"},
    {"/strip.js", "text/javascript; charset=utf-8"},
    {"/link.js", "text/javascript; charset=utf-8"},
    {"/icon.svg", "image/svg+xml"},
};

// The page's files from the resource built into the program; nothing else.
class PageServer : public QAbstractHttpServer {
protected:
    // Returning false makes the base class call missingHandler, giving a 404. The method is
    // checked only after the path matched, so an unknown path gets a 404 with any method, not a
    // 405.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QString path = request.url().path();
        // The WebSocket: taken over by the socket server once this says so.
        if (path == QLatin1String("/ws"))
            return request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) == 0;
        if (path == QLatin1String("/")) path = QStringLiteral("/index.html");
        const PageFile* file = nullptr;
        for (const PageFile& f : kPageFiles)
            if (path == QLatin1String(f.path)) file = &f;
        if (!file) return false;
        QHttpServerResponder responder = makeResponder(request, socket);
        if (request.method() != QHttpServerRequest::Method::Get &&
            request.method() != QHttpServerRequest::Method::Head) {
            responder.write(QByteArrayLiteral("GET only\n"), QByteArrayLiteral("text/plain"),
                            QHttpServerResponder::StatusCode::MethodNotAllowed);
            return true;
        }
        // The path matched one of kPageFiles, so the resource name is one of those fixed files.
        QFile in(QStringLiteral(":/web") + path);
        if (!in.open(QIODevice::ReadOnly)) return false;
        responder.write(in.readAll(),
                        {{"Content-Type", file->mime},
                         {"Cache-Control", "no-store"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Content-Security-Policy",
                          "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
                          "style-src 'self'; frame-ancestors 'none'"}},
                        QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket)
            .write(QByteArrayLiteral("not found\n"), QByteArrayLiteral("text/plain"),
                   QHttpServerResponder::StatusCode::NotFound);
    }
};

// ---------------------------------------------------------------- JSON text

void AppendString(QByteArray& out, const QByteArray& utf8) {
    // Escapes only the quote, backslash and bytes below 0x20; every other byte passes through
    // unchanged, so the input is expected to be UTF-8 already.
    out += '"';
    for (char c : utf8) {
        const auto u = uint8_t(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendFloat(QByteArray& out, float f) {
    char buffer[32];
    // to_chars without a format writes the shortest text that reads back as the same float, e.g.
    // 0.1f as 0.1.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    out.append(buffer, end - buffer);
}

void AppendValue(QByteArray& out, const remote::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) out += QByteArray::number(*i);
    else if (const auto* f = std::get_if<float>(&v)) AppendFloat(out, *f);
    // Names are the interface's bytes, Latin-1.
    else AppendString(out, QString::fromLatin1(std::get<std::string>(v)).toUtf8());
}

QByteArray Utf8(const std::string& text) { return QByteArray::fromStdString(text); }

// A meter in dB with one decimal.
void AppendMeter(QByteArray& out, int32_t word) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", double(remote::MeterDb(word)));
    out += buffer;
}

// Back-off entries are keyed by the address text, so each address counts on its own.
QString Key(const QHostAddress& address) { return address.toString(); }

}  // namespace

// link indexes links.All(), which never grows or shrinks after construction, so the index stays
// valid across Renew.
struct WebServer::Client {
    std::unique_ptr<QWebSocket> socket;
    size_t link = 0;
    remote::Budget budget;
};

WebServer::WebServer(mixer::MixerModel& m, Clock c)
    : model(m),
      clock(std::move(c)),
      links(mixer::ChannelCount(m.Model(), NameKind::Bus) / 2),
      epoch(QString::fromLatin1(NewToken().left(12))) {
    subscription = model.Subscribe([this](const mixer::Change& change) { OnChange(change); });
}

WebServer::~WebServer() { Stop(); }

std::chrono::steady_clock::time_point WebServer::Now() const {
    // The back-off, client budgets and meter window all take their time from here: the injected
    // clock when one is set, else steady_clock.
    return clock ? clock() : std::chrono::steady_clock::now();
}

bool WebServer::Start(const QString& text, uint16_t wanted, QString& error) {
    // A restart drops the current clients and server first.
    Stop();
    QHostAddress listen;
    if (!listen.setAddress(text)) {
        error = QStringLiteral("%1 is not a numeric address").arg(text);
        return false;
    }
    auto tcp = std::make_unique<QTcpServer>();
    if (!tcp->listen(listen, wanted)) {
        error = QStringLiteral("cannot listen on %1 port %2: %3").arg(text).arg(wanted).arg(tcp->errorString());
        return false;
    }
    address = listen;
    // serverPort gives the port actually bound, which differs from wanted when wanted is 0 and the
    // system picks one.
    port = tcp->serverPort();
    auto* server = new PageServer;
    server->setParent(this);
    // bind takes the QTcpServer released from the unique_ptr; the PageServer, parented to this, is
    // deleted by Stop.
    server->bind(tcp.release());
    connect(server, &QAbstractHttpServer::newWebSocketConnection, this, [this] { Accept(); });
    http = server;
    return true;
}

void WebServer::Stop() {
    for (auto& client : clients) {
        // Disconnecting first keeps Closed and the message lambdas, which hold raw Client
        // pointers, from running for clients about to be destroyed.
        client->socket->disconnect(this);
        client->socket->abort();
    }
    clients.clear();
    delete http;
    http = nullptr;
    port = 0;
}

bool WebServer::Apply(bool on, const QString& text, uint16_t wanted, QString& error) {
    Stop();
    if (on && !Start(text, wanted, error)) return false;
    // The settings are written even when switching off, as port 0 with the given address; nothing
    // is written when Start fails.
    WriteWebSettings({uint16_t(on ? wanted : 0), text});
    return true;
}

QString WebServer::PairName(int pair) const {
    return QString::fromStdString(remote::PairName(model.Model(), pair));
}

QString WebServer::Url(size_t index) const {
    if (index >= links.All().size()) return {};
    QHostAddress host = address;
    // A wildcard address names no reachable host, so the URL uses the first non-loopback IPv4
    // address, or localhost when there is none.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        host = QHostAddress(QHostAddress::LocalHost);
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) {
                host = a;
                break;
            }
    }
    QString name = host.toString();
    if (host.protocol() == QAbstractSocket::IPv6Protocol) name = QLatin1Char('[') + name + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/?t=%3")
        .arg(name)
        .arg(port)
        .arg(QString::fromLatin1(links.All()[index].token));
}

void WebServer::Renew(size_t index) {
    links.Renew(index);
    // The stored token changes first, so these clients are closed with kCloseRenewed and a
    // reconnect with the old link no longer matches.
    for (auto& client : clients)
        if (client->link == index)
            client->socket->close(QWebSocketProtocol::CloseCode(kCloseRenewed),
                                  QStringLiteral("this link was replaced by a new one"));
}

// ---------------------------------------------------------------- who sees what

bool WebServer::Sees(const Link& link, const Target& t) const {
    if (t.what == What::Fader) return false;  // taken in, never sent: the gain says it
    if (link.role != Role::Mix) return true;
    // A pair covers two 0-based buses: pair 1 owns buses 2 and 3.
    const auto ours = [&](int bus) { return bus / 2 == link.pair; };
    switch (t.what) {
        case What::Name: return t.nameKind == NameKind::Input || ours(t.index);
        case What::Pair: return false;  // the desk's own pair is not the mix link's business
        case What::Connected: return true;
        // Monitor cells belong to their bus, every other cell to its channel, and either is
        // matched against the link's pair.
        default: return ours(mixer::IsMonitor(t.cell.param) ? t.cell.bus : t.cell.channel);
    }
}

bool WebServer::Sets(const Link& link, const Target& t) const {
    switch (link.role) {
        case Role::Control: return true;
        case Role::View: return false;
        case Role::Mix: {
            // Mix links change only cells: names, the pair and the connection are refused even
            // where they are seen.
            if (t.what == What::Name || t.what == What::Pair || t.what == What::Connected) return false;
            Target seen = t;
            if (seen.what == What::Fader) seen.what = What::Gain;  // the same cell
            return Sees(link, seen);
        }
    }
    return false;
}

// ---------------------------------------------------------------- clients

bool WebServer::BadTokenWait(const QHostAddress& from) {
    const auto found = badTokens.find(Key(from));
    // An address still inside its wait is refused before its token is read, so retries during the
    // wait add nothing to its count.
    return found != badTokens.end() && Now() < found->second.until;
}

void WebServer::BadToken(const QHostAddress& from) {
    const auto now = Now();
    // Past 1024 addresses, only entries still under the free count and not waiting are dropped;
    // any address that has reached a wait is kept, whether the wait has expired or not.
    if (badTokens.size() > 1024)
        std::erase_if(badTokens, [now](const auto& e) { return e.second.until <= now && e.second.count < kFreeBadTokens; });
    Failures& f = badTokens[Key(from)];
    ++f.count;
    if (f.count >= kFreeBadTokens) {
        // 1 s after the third, doubling with each one more, 60 s at most.
        const int doubling = std::min(f.count - kFreeBadTokens, 6);
        // The shift stops at 6, so the 64 s it would reach is cut back by kLongestWait; each
        // further bad token then waits the longest.
        f.until = now + std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1 << doubling),
                                                                     kLongestWait);
    }
}

void WebServer::Refuse(QWebSocket& socket, int code, const QString& reason) {
    socket.close(QWebSocketProtocol::CloseCode(code), reason);
}

void WebServer::Accept() {
    while (http && http->hasPendingWebSocketConnections()) Admit(http->nextPendingWebSocketConnection());
}

void WebServer::Admit(std::unique_ptr<QWebSocket> made) {
    if (!made) return;
    // A refused socket lives until its close is through, or a few seconds.
    QWebSocket* socket = made.release();
    socket->setParent(this);
    const auto refuse = [&](int code, const QString& reason) {
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(5000, socket, &QObject::deleteLater);
        Refuse(*socket, code, reason);
    };
    const QUrl url = socket->requestUrl();
    const QUrlQuery query(url);
    const QHostAddress from = socket->peerAddress();
    // A wrong path uses the bad-token close code but does not count toward the back-off.
    if (url.path() != QLatin1String("/ws")) return refuse(kCloseBadToken, QStringLiteral("no such place"));
    if (BadTokenWait(from))
        return refuse(kCloseWait, QStringLiteral("too many unknown links from this address: wait"));
    // A browser names the page that opens a socket; only this server's
    // own page may. Programs that name none are let through to the token.
    const QString origin = socket->origin();
    const QByteArray host = socket->request().rawHeader("Host");
    if (!origin.isEmpty() &&
        origin.compare(QStringLiteral("http://") + QString::fromLatin1(host), Qt::CaseInsensitive) != 0)
        return refuse(kCloseForeignOrigin, QStringLiteral("not from this mixer's own page"));
    // The token is the t query item; an absent one is empty, differs in length from every token
    // and finds no link.
    const Link* link = links.Find(query.queryItemValue(QStringLiteral("t")).toLatin1());
    if (!link) {
        BadToken(from);
        return refuse(kCloseBadToken, QStringLiteral("this link is unknown or was replaced"));
    }
    // A good token clears the address's bad-token count, so its back-off starts over.
    badTokens.erase(Key(from));
    if (clients.size() >= kMaxClients)
        return refuse(kCloseFull, QStringLiteral("too many clients: at most %1 at once").arg(kMaxClients));

    auto client = std::make_unique<Client>();
    client->socket.reset(socket);
    // Find returns a pointer into the vector, so subtracting its start gives the link's index.
    client->link = size_t(link - links.All().data());
    client->budget = {kClientBurst, Now(), 0};
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncoming));
    Client* raw = client.get();
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { Received(*raw, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this] { ++ignored; });
    // Queued: a close may come from inside a send loop over the clients.
    connect(socket, &QWebSocket::disconnected, this, [this, raw] { Closed(raw); }, Qt::QueuedConnection);
    // Back with the last change it saw: what it missed, when the ring
    // still holds all of it; else the whole state.
    const QStringList since = query.queryItemValue(QStringLiteral("since")).split(QLatin1Char('-'));
    bool ok = false;
    // since is "epoch-seq": the epoch and sequence from the state or resume message, with seq as
    // last seen.
    const uint64_t last = since.size() == 2 ? since[1].toULongLong(&ok) : 0;
    // E.g. with sequence 500 and the ring starting at 300: since 299 resumes with 300..500, since
    // 298 needs the full state, and since 500 resumes with nothing.
    const bool resumes = ok && since[0] == epoch && last <= sequence &&
                         (last == sequence || (!ring.empty() && ring.front().seq <= last + 1));
    if (resumes) {
        Send(*raw, QByteArrayLiteral("{\"t\":\"resume\",\"seq\":") + QByteArray::number(quint64(sequence)) + '}');
        for (const Kept& kept : ring)
            if (kept.seq > last && Sees(*link, kept.target)) Send(*raw, kept.text);
    } else {
        // Made before the client is listed: values read from the interface
        // for it go to the others as changes, and are in its state.
        Send(*raw, StateOf(*link));
    }
    clients.push_back(std::move(client));
}

void WebServer::Closed(Client* client) {
    const auto found = std::find_if(clients.begin(), clients.end(),
                                    [client](const auto& c) { return c.get() == client; });
    if (found == clients.end()) return;
    (*found)->socket->disconnect(this);
    (*found)->socket.release()->deleteLater();
    clients.erase(found);
}

void WebServer::Send(Client& client, const QByteArray& text) {
    QWebSocket& socket = *client.socket;
    if (socket.state() != QAbstractSocket::ConnectedState) return;
    // A client whose unsent bytes exceed kMaxUnsent is closed with kCloseSlow, and this message is
    // dropped rather than queued.
    if (socket.bytesToWrite() > kMaxUnsent) {
        Refuse(socket, kCloseSlow, QStringLiteral("not reading: come back"));
        return;
    }
    socket.sendTextMessage(QString::fromUtf8(text));
}

QByteArray WebServer::StateOf(const Link& link) {
    const ModelInfo& info = model.Model();
    const int pairs = mixer::ChannelCount(info, NameKind::Bus) / 2;
    // The values first: a value not yet known is read, and told as a change.
    QByteArray values;
    values.reserve(48 * 1024);
    bool first = true;
    for (const Target& t : remote::AllTargets(info)) {
        if (!Sees(link, t)) continue;
        if (!first) values += ',';
        first = false;
        values += '[';
        AppendString(values, Utf8(remote::PathOf(t)));
        values += ',';
        AppendValue(values, remote::ValueOf(model, t));
        values += ']';
    }
    QByteArray out;
    out.reserve(values.size() + 1024);
    out += "{\"t\":\"state\",\"epoch\":";
    AppendString(out, epoch.toLatin1());
    out += ",\"seq\":" + QByteArray::number(quint64(sequence));
    out += ",\"role\":";
    AppendString(out, link.RoleWord().toLatin1());
    out += ",\"pair\":" + QByteArray::number(link.pair + 1);
    out += ",\"model\":";
    AppendString(out, QByteArray(info.name));
    out += ",\"inputs\":" + QByteArray::number(mixer::ChannelCount(info, NameKind::Input));
    out += ",\"busses\":" + QByteArray::number(mixer::ChannelCount(info, NameKind::Bus));
    out += ",\"pairs\":[";
    first = true;
    for (int p = 0; p < pairs; ++p) {
        // A mix link's state lists only its own pair; every other link gets all pairs, numbered
        // from 1.
        if (link.role == Role::Mix && p != link.pair) continue;
        if (!first) out += ',';
        first = false;
        out += '[' + QByteArray::number(p + 1) + ',';
        AppendString(out, Utf8(remote::PairName(info, p)));
        out += ']';
    }
    out += "],\"v\":[";
    out += values;
    out += "]}";
    return out;
}

void WebServer::Received(Client& client, const QString& text) {
    // Messages over the client's budget are dropped without a reply and counted in ignored.
    if (!client.budget.Spend(kClientBurst, kClientRate, Now())) {
        ++ignored;
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        ++ignored;
        return;
    }
    const QJsonObject message = doc.object();
    if (message.contains(QLatin1String("ping"))) {
        // A ping is answered with its value echoed as pong, whatever its type, and nothing else in
        // the message is read.
        QJsonObject pong{{QStringLiteral("pong"), message.value(QLatin1String("ping"))}};
        Send(client, QJsonDocument(pong).toJson(QJsonDocument::Compact));
        return;
    }
    const QJsonValue a = message.value(QLatin1String("a"));
    const QJsonValue v = message.value(QLatin1String("v"));
    const auto refuse = [&](const char* why) {
        ++ignored;
        QByteArray out = "{\"refused\":";
        // The refusal echoes at most 80 characters of the address; a non-string address echoes as
        // empty.
        AppendString(out, a.toString().left(80).toUtf8());
        out += ",\"why\":";
        AppendString(out, QByteArray(why));
        out += '}';
        Send(client, out);
    };
    if (!a.isString()) return refuse("no address");
    Target t;
    if (!remote::ParseTarget(model.Model(), a.toString().toStdString(), t)) return refuse("unknown address");
    const Link& link = links.All()[client.link];
    // Permission is checked only after the address parses, so an unknown address is reported as
    // such even to a view link.
    if (!Sets(link, t)) return refuse(link.role == Role::View ? "a view link changes nothing" : "not this link's pair");
    remote::Value value;
    switch (remote::TypeOf(t.what)) {
        case remote::ValueType::Float:
            if (!v.isDouble() || !std::isfinite(v.toDouble())) return refuse("wants a number");
            value = float(v.toDouble());
            break;
        case remote::ValueType::Int: {
            // true and false count as 1 and 0. Any other non-number becomes NaN and fails the
            // floor test: 3 passes, while 2.5, "3" and 2e6 are refused.
            const double d = v.isBool() ? (v.toBool() ? 1 : 0) : v.toDouble(NAN);
            if (!(std::floor(d) == d) || std::abs(d) > 1e6) return refuse("wants a whole number");
            value = int32_t(d);
            break;
        }
        case remote::ValueType::String:
            if (!v.isString()) return refuse("wants a string");
            value = v.toString().toLatin1().toStdString();
            break;
    }
    // Changes made while scope lives are marked as coming from the remote; a non-null reason from
    // Apply goes back as a refusal.
    mixer::MixerModel::OriginScope scope(model, mixer::Origin::Remote);
    if (const char* why = remote::Apply(model, t, value)) refuse(why);
}

// ---------------------------------------------------------------- changes and meters

void WebServer::OnChange(const mixer::Change& change) {
    // Each target of a change takes the next sequence number, even when no client sees it, so the
    // ring's numbers are the ones reconnecting clients compare against.
    for (const Target& t : remote::TargetsOf(change)) {
        if (t.what == What::Fader) continue;
        const remote::Value value =
            remote::ValueOf(model, t, change.kind == mixer::Change::Kind::Cell ? &change.value : nullptr);
        QByteArray text = "{\"s\":" + QByteArray::number(quint64(++sequence)) + ",\"a\":";
        AppendString(text, Utf8(remote::PathOf(t)));
        text += ",\"v\":";
        AppendValue(text, value);
        text += '}';
        for (auto& client : clients)
            if (Sees(links.All()[client->link], t)) Send(*client, text);
        ring.push_back({sequence, t, std::move(text)});
        // The ring keeps only the last kResumeRing messages; a client that missed older ones gets
        // the full state when it returns.
        if (ring.size() > kResumeRing) ring.pop_front();
    }
}

void WebServer::MetersPolled(const uint8_t* reply) {
    // Nothing is built when there is no reply or no client.
    if (!reply || clients.empty()) return;
    const auto now = Now();
    while (!meterTimes.empty() && now - meterTimes.front() >= std::chrono::seconds(1)) meterTimes.pop_front();
    if (meterTimes.size() >= kMaxMetersPerSecond) return;
    meterTimes.push_back(now);
    const ModelInfo& info = model.Model();
    const auto busses = uint32_t(mixer::ChannelCount(info, NameKind::Bus));
    const auto inputs = uint32_t(mixer::ChannelCount(info, NameKind::Input));
    const auto word = [reply](uint32_t i) {
        // The reply's words hold the buses first, then the inputs: input i is word busses + i.
        return int32_t(wire::GetWord(reply + wire::meters::kValues, i));
    };
    QByteArray head = "{\"m\":[";
    for (uint32_t i = 0; i < inputs; ++i) {
        if (i) head += ',';
        AppendMeter(head, word(busses + i));
    }
    head += "],\"b\":[";
    // Every bus for the control and view links; a mix link's two.
    std::map<int, QByteArray> texts;
    // One text per requested pair, -1 for all buses, built at most once per poll and shared by
    // every client that asks for it.
    const auto text = [&](int pair) -> const QByteArray& {
        auto found = texts.find(pair);
        if (found != texts.end()) return found->second;
        QByteArray out = head;
        bool first = true;
        for (uint32_t b = 0; b < busses; ++b) {
            // E.g. pair 1 keeps 0-based buses 2 and 3, listed as 3 and 4.
            if (pair >= 0 && int(b / 2) != pair) continue;
            if (!first) out += ',';
            first = false;
            out += '[' + QByteArray::number(b + 1) + ',';
            AppendMeter(out, word(b));
            out += ']';
        }
        out += "]}";
        return texts.emplace(pair, std::move(out)).first->second;
    };
    for (auto& client : clients) {
        const Link& link = links.All()[client->link];
        // The inputs part is the same for every link, mix links included.
        Send(*client, text(link.role == Role::Mix ? link.pair : -1));
    }
}

}  // namespace web
