// The browser remote: the page and its WebSocket on one HTTP port, on Qt
// HttpServer and Qt WebSockets. The page's files are built into the
// program. A client connects at /ws?t=TOKEN (and &since=EPOCH-SEQ when it
// comes back) and speaks JSON in the remote control's address space:
//
//   server -> client
//     {"t":"state","epoch":E,"seq":N,"role":R,"pair":P,"model":M,
//      "inputs":I,"busses":B,"pairs":[[P,"Analog Out 1-2"],...],
//      "v":[["/input/1/bus/1/gain",-6.0],...]}     on connect: all it may see
//     {"t":"resume","seq":N}                     then what it missed
//     {"s":N,"a":"/input/1/bus/3/gain","v":-6.0} every change, once, in order
//     {"m":[in dB...],"b":[[bus,dB],...]}         meters, at most 20 a second
//     {"refused":"/bus/1/gain","why":"..."}       a set that was not taken
//     {"pong":X}
//   client -> server
//     {"a":"/input/1/bus/3/gain","v":-6.0}       a set (control and mix links)
//     {"ping":X}
//
// Gains go out as dB (the /fader alias is taken in, not sent). A mix link
// sees the inputs' names and meters, and of its pair only: the monitor
// cells into it, its two pipes, its two busses and their names; it sets
// only those cells. Refused sockets are closed with a code and a reason:
// 4401 unknown token, 4403 foreign Origin, 4429 too many bad tokens from
// that address, 4503 too many clients.
//
// QtCore, QtNetwork, Qt HttpServer and Qt WebSockets; no widgets.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/remote/addresses.h"
#include "console/remote/budget.h"
#include "console/web/weblinks.h"

class QAbstractHttpServer;
class QWebSocket;

namespace web {

inline constexpr size_t kMaxClients = 32;
// Changes kept for clients that come back: past these, the whole state.
inline constexpr size_t kResumeRing = 4096;
inline constexpr size_t kMaxMetersPerSecond = 20;
// What one client may send: a burst, then this many messages a second
// (a fader dragged at sixty steps a second is far below it).
inline constexpr double kClientBurst = 200;
inline constexpr double kClientRate = 200;
// Bad tokens from one address before it waits, and the longest wait.
inline constexpr int kFreeBadTokens = 3;
inline constexpr auto kLongestWait = std::chrono::seconds(60);
// A client that does not read this much of what it was sent is closed;
// it comes back and resumes.
inline constexpr qint64 kMaxUnsent = 4 << 20;
// The largest message taken from a client.
inline constexpr qint64 kMaxIncoming = 4096;

enum CloseCode : int {
    kCloseBadToken = 4401,
    kCloseForeignOrigin = 4403,
    kCloseWait = 4429,
    kCloseFull = 4503,
    kCloseRenewed = 4410,
    kCloseSlow = 4408,
};

class WebServer : public QObject {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit WebServer(mixer::MixerModel& model, Clock clock = nullptr);
    ~WebServer() override;

    // Listens on `address`:`port` (0: any free port); false with `error`
    // set when it cannot.
    bool Start(const QString& address, uint16_t port, QString& error);
    void Stop();
    bool Running() const { return http != nullptr; }
    uint16_t Port() const { return port; }
    QString Address() const { return address.toString(); }

    // Off, or on at `address`:`port`, and written to Mixquill.conf for the
    // next start; false with `error` when it cannot listen there.
    bool Apply(bool on, const QString& address, uint16_t port, QString& error);

    const Links& AllLinks() const { return links; }
    // The address a browser opens for link `index`: http://HOST:PORT/?t=TOKEN,
    // HOST this machine's first network address when listening on every one.
    QString Url(size_t index) const;
    // A new token for link `index`: its old connections are closed.
    void Renew(size_t index);
    // A pair's name as the page shows it ("Analog Out 3-4").
    QString PairName(int pair) const;

    // After each answered meter poll.
    void MetersPolled(const uint8_t* reply);

    size_t ClientCount() const { return clients.size(); }
    // Messages from clients that were ignored: malformed, unknown, refused.
    uint64_t Ignored() const { return ignored; }
    uint64_t Sequence() const { return sequence; }
    QString Epoch() const { return epoch; }

private:
    struct Client;
    struct Kept {
        uint64_t seq;
        remote::Target target;
        QByteArray text;
    };

    void Accept();
    void Admit(std::unique_ptr<QWebSocket> socket);
    void Refuse(QWebSocket& socket, int code, const QString& reason);
    void Received(Client& client, const QString& text);
    void Closed(Client* client);
    void OnChange(const mixer::Change& change);
    void Send(Client& client, const QByteArray& text);
    QByteArray StateOf(const Link& link);
    bool Sees(const Link& link, const remote::Target& t) const;
    bool Sets(const Link& link, const remote::Target& t) const;
    bool BadTokenWait(const QHostAddress& from);
    void BadToken(const QHostAddress& from);
    std::chrono::steady_clock::time_point Now() const;

    mixer::MixerModel& model;
    Clock clock;
    Links links;
    QAbstractHttpServer* http = nullptr;
    QHostAddress address;
    uint16_t port = 0;
    std::vector<std::unique_ptr<Client>> clients;
    std::deque<Kept> ring;
    uint64_t sequence = 0;
    QString epoch;
    uint64_t ignored = 0;
    std::deque<std::chrono::steady_clock::time_point> meterTimes;
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point until{};
    };
    std::map<QString, Failures> badTokens;
    mixer::Subscription subscription;
};

}  // namespace web
