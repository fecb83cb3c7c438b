// The browser remote with 32 WebSocket clients on the loopback address,
// against a bare WebSocket server in the same run (a QWebSocketServer on
// a thread of its own that does nothing but pass messages on):
//
//   change -> all 32     from a control client's gain (each client in turn) to the moment the
//                        last of the 32 clients has the change (p50, p95);
//                        floor: the bare server passing one client's
//                        message to all 32
//   state on connect     a CB12's whole state: its bytes, and the time from
//                        open() to its arrival (p50, p95); floor: a bare
//                        server sending as many bytes to a new client
//   meters to 32         the CPU time of mixquill --headless a second while
//                        32 clients take its meters; floor: the same
//                        process polling with no client
//
//   bench_web [--samples N] [--seconds S]
//
// The engine is `mixquill --headless --web PORT` on a coralsim CB12 of its
// own; the clients and the bare server are in this process.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QUrl>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/process.h"
#include "tests/tools/sim_daemon.h"

namespace {

constexpr int kClients = 32;

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double PercentileUs(std::vector<int64_t> ns, double p) {
    if (ns.empty()) return 0;
    std::sort(ns.begin(), ns.end());
    return double(ns[std::min(ns.size() - 1, size_t(p * double(ns.size())))]) / 1000.0;
}

bool Pump(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Ticks of user and system CPU time of a process.
int64_t CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    // After the name: state is field 3, utime 14 and stime 15 (1-based).
    if (fields.size() < 13) return -1;
    return std::stoll(fields[11]) + std::stoll(fields[12]);
}

// ---------------------------------------------------------------- the bare server

// Passes every text message to every client; sends `greeting` to each new
// client. Lives on its own thread.
class BareServer : public QObject {
public:
    explicit BareServer(QByteArray greeting) : greeting(std::move(greeting)) {}
    void Start() {
        server = new QWebSocketServer(QStringLiteral("bare"), QWebSocketServer::NonSecureMode, this);
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        connect(server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server->nextPendingConnection()) {
                s->setParent(this);
                clients.push_back(s);
                connect(s, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                    for (QWebSocket* c : clients) c->sendTextMessage(text);
                });
                connect(s, &QWebSocket::disconnected, this, [this, s] {
                    std::erase(clients, s);
                    s->deleteLater();
                });
                if (!greeting.isEmpty()) s->sendTextMessage(QString::fromUtf8(greeting));
            }
        });
    }
    std::atomic<uint16_t> port{0};

private:
    QByteArray greeting;
    QWebSocketServer* server = nullptr;
    std::vector<QWebSocket*> clients;
};

// ---------------------------------------------------------------- clients

struct Client {
    QWebSocket socket;
    int64_t lastAt = 0;
    QString lastText;
    qsizetype firstBytes = 0;
    int64_t firstAt = 0;
    int messages = 0;
    int meters = 0;
    // When a message holding `want` came (0: not yet).
    QString want;
    int64_t wantAt = 0;
    explicit Client(const QString& origin = {}) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const int64_t now = NowNs();
            if (messages++ == 0) {
                firstAt = now;
                firstBytes = text.toUtf8().size();
            }
            if (text.startsWith(QLatin1String("{\"m\""))) {
                ++meters;
                return;
            }
            lastAt = now;
            lastText = text;
            if (!want.isEmpty() && wantAt == 0 && text.contains(want)) wantAt = now;
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int samples = 200;
    int seconds = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--samples")) samples = std::max(10, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::max(2, std::atoi(argv[++i]));
    }

    // ---- the engine
    e2e::SimDaemon sim;
    std::string error;
    if (!sim.Start({"cb12"}, error)) {
        std::fprintf(stderr, "bench_web: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path home = sim.Scratch() / "home";
    std::filesystem::create_directories(home / "run");
    testproc::Env env = sim.Environment();
    for (const std::string& e : {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                 "XDG_RUNTIME_DIR=" + (home / "run").string(), std::string("DISPLAY="),
                                 std::string("WAYLAND_DISPLAY=")})
        env.push_back(e);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = probe.serverPort();
    probe.close();
    testproc::Daemon engine;
    const auto log = sim.Scratch() / "mixquill.log";
    if (!engine.Start({MIXQUILL_PATH, "--headless", "--web", std::to_string(port)}, env, log, error)) {
        std::fprintf(stderr, "bench_web: %s\n", error.c_str());
        return 1;
    }
    QString control;
    const bool up = testproc::WaitFor(
        [&] {
            QFile file(QString::fromStdString(log.string()));
            if (!file.open(QIODevice::ReadOnly)) return false;
            const auto found = QRegularExpression(QStringLiteral("link control (http://\\S+)")).match(QString::fromUtf8(file.readAll()));
            if (found.hasMatch()) control = found.captured(1);
            return found.hasMatch();
        },
        std::chrono::seconds(20));
    if (!up) {
        std::fprintf(stderr, "bench_web: mixquill printed no links\n");
        return 1;
    }
    const QString token = control.section(QStringLiteral("?t="), 1);
    const QString wsUrl = QStringLiteral("ws://127.0.0.1:%1/ws?t=%2").arg(port).arg(token);
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // ---- state on connect, engine
    std::vector<int64_t> stateNs;
    qsizetype stateBytes = 0;
    for (int i = 0; i < std::min(samples, 100); ++i) {
        Client c(origin);
        const int64_t start = NowNs();
        c.socket.open(QUrl(wsUrl));
        if (!Pump([&] { return c.messages > 0; })) return 1;
        stateNs.push_back(c.firstAt - start);
        stateBytes = c.firstBytes;
        c.socket.close();
        Pump([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }, 2000);
    }

    // ---- the bare server, greeting with as many bytes
    QThread bareThread;
    auto* owned = new BareServer(QByteArray(stateBytes, 'x'));  // deleted on its thread
    BareServer& bare = *owned;
    bare.moveToThread(&bareThread);
    bareThread.start();
    QMetaObject::invokeMethod(&bare, [&] { bare.Start(); }, Qt::BlockingQueuedConnection);
    const QString bareUrl = QStringLiteral("ws://127.0.0.1:%1/").arg(bare.port.load());
    std::vector<int64_t> bareStateNs;
    for (int i = 0; i < std::min(samples, 100); ++i) {
        Client c;
        const int64_t start = NowNs();
        c.socket.open(QUrl(bareUrl));
        if (!Pump([&] { return c.messages > 0; })) return 1;
        bareStateNs.push_back(c.firstAt - start);
        c.socket.close();
        Pump([&] { return c.socket.state() == QAbstractSocket::UnconnectedState; }, 2000);
    }

    // ---- a change reaching 32 clients, engine and bare
    const auto fanOut = [&](const QString& url, const QString& clientOrigin, bool engineSide,
                            std::vector<int64_t>& out) {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<Client>(clientOrigin));
            clients.back()->socket.open(QUrl(url));
        }
        if (!Pump([&] {
                return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->messages > 0; });
            })) {
            for (auto& c : clients)
                if (c->messages == 0)
                    std::fprintf(stderr, "bench_web: a client was not let in: %d %s\n", int(c->socket.closeCode()),
                                 qPrintable(c->socket.closeReason()));
            return false;
        }
        for (int s = 0; s < samples; ++s) {
            // Alternating values, so each is a change.
            const double db = (s % 2) ? -10.0 : -20.0 - (s % 7);
            const QString text = QStringLiteral("{\"a\":\"/input/1/bus/1/gain\",\"v\":%1}").arg(db);
            const QString expect = engineSide ? QStringLiteral("\"a\":\"/input/1/bus/1/gain\"") : text;
            for (auto& c : clients) {
                c->want = expect;
                c->wantAt = 0;
            }
            const int64_t start = NowNs();
            // From each client in turn: each has its own budget of messages.
            clients[size_t(s) % clients.size()]->socket.sendTextMessage(text);
            if (!Pump([&] {
                    return std::all_of(clients.begin(), clients.end(),
                                       [&](auto& c) { return c->wantAt != 0; });
                }, 5000)) {
                std::fprintf(stderr, "bench_web: sample %d did not reach every client (%s; %d of them)\n", s, engineSide ? "engine" : "bare", int(std::count_if(clients.begin(), clients.end(), [&](auto& c) { return c->wantAt != 0; })));
                return false;
            }
            int64_t last = 0;
            for (auto& c : clients) last = std::max(last, c->wantAt);
            out.push_back(last - start);
        }
        return true;
    };
    std::vector<int64_t> engineFan, bareFan;
    if (!fanOut(wsUrl, origin, true, engineFan) || !fanOut(bareUrl, {}, false, bareFan)) {
        std::fprintf(stderr, "bench_web: a change did not reach every client\n");
        QMetaObject::invokeMethod(&bare, [&] { bare.deleteLater(); }, Qt::BlockingQueuedConnection);
        bareThread.quit();
        bareThread.wait();
        return 1;
    }

    // ---- CPU of the engine: polling alone, then sending meters to 32
    const long hz = sysconf(_SC_CLK_TCK);
    int meters = 0;
    const auto countMeters = [](std::vector<std::unique_ptr<Client>>* clients) {
        int n = 0;
        if (clients)
            for (auto& c : *clients) n += c->meters;
        return n;
    };
    const auto cpuMsPerSecond = [&](std::vector<std::unique_ptr<Client>>* clients) {
        Pump([] { return false; }, 1000);  // settle
        const int metersBefore = countMeters(clients);
        const int64_t before = CpuTicks(engine.Pid());
        QElapsedTimer wall;
        wall.start();
        Pump([] { return false; }, seconds * 1000);
        const int64_t ticks = CpuTicks(engine.Pid()) - before;
        meters = countMeters(clients) - metersBefore;
        return double(ticks) * 1000.0 / double(hz) / (double(wall.elapsed()) / 1000.0);
    };
    const double idleCpu = cpuMsPerSecond(nullptr);
    std::vector<std::unique_ptr<Client>> watchers;
    for (int i = 0; i < kClients; ++i) {
        watchers.push_back(std::make_unique<Client>(origin));
        watchers.back()->socket.open(QUrl(wsUrl));
    }
    Pump([&] { return std::all_of(watchers.begin(), watchers.end(), [](auto& c) { return c->messages > 0; }); });
    const double metersCpu = cpuMsPerSecond(&watchers);

    QMetaObject::invokeMethod(&bare, [&] { bare.deleteLater(); }, Qt::BlockingQueuedConnection);
    bareThread.quit();
    bareThread.wait();

    std::printf("browser remote, CB12, %d clients on loopback, %d samples\n", kClients, samples);
    std::printf("%-28s %10s %10s   %-34s %10s %10s\n", "", "p50 us", "p95 us", "floor", "p50 us", "p95 us");
    std::printf("%-28s %10.0f %10.0f   %-34s %10.0f %10.0f\n", "change -> all 32 clients",
                PercentileUs(engineFan, 0.5), PercentileUs(engineFan, 0.95), "bare server, one message to 32",
                PercentileUs(bareFan, 0.5), PercentileUs(bareFan, 0.95));
    std::printf("%-28s %10.0f %10.0f   %-34s %10.0f %10.0f\n", "state on connect",
                PercentileUs(stateNs, 0.5), PercentileUs(stateNs, 0.95), "bare server, as many bytes",
                PercentileUs(bareStateNs, 0.5), PercentileUs(bareStateNs, 0.95));
    std::printf("state on connect: %lld bytes (a CB12's whole state)\n", static_cast<long long>(stateBytes));
    std::printf("engine CPU: %.1f ms/s polling with no client, %.1f ms/s with %d clients taking meters "
                "(%.1f meter messages a second each), %ds each\n",
                idleCpu, metersCpu, kClients, double(meters) / kClients / seconds, seconds);
    watchers.clear();
    engine.Stop();
    return 0;
}
