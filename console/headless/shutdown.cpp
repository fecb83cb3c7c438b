/*
 * Lets another program close a running console. SIGTERM, SIGINT and SIGHUP become a byte on a
 * self-pipe whose read end a QSocketNotifier watches. A per-process local socket accepts a "quit"
 * line from a peer of the same user. Both paths end in the closeConsole callback on the event
 * loop's thread, and neither works until Listen has run; the destructor removes the socket file.
 * QuitRunningConsoles is the asking side: it connects to every console socket in the private
 * folder, sends the request and holds each connection until the console drops it.
 */
#include "console/headless/shutdown.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every signal write end; the handler only writes one byte to it.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but a write(2), which is async-signal-safe; the
// notifier then wakes the event loop, where the real close runs. The pipe is non-blocking, so a
// full pipe drops the byte instead of stalling the handler.
void OnSignal(int) {
    const char byte = 1;
    // errno is saved and restored because the handler can interrupt code between a failing call
    // and its errno check.
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
const QByteArray kQuitRequest = "quit\n";
// The close stores the session in flash: an erase and 32 writes, each wait
// up to two seconds when the flash never reports ready.
constexpr int kCloseWaitMs = 90000;
constexpr int kReplyWaitMs = 2000;

// SO_PEERCRED gives the uid of the process at the other end of a Unix socket; a failed query
// counts as a stranger.
bool PeerIsUs(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == ::getuid();
}

}  // namespace

QString ConsoleSocketFolder(QString& error) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder = runtime.isEmpty()
                               ? QStringLiteral("/tmp/mixquill-%1").arg(::getuid())
                               : QString::fromLocal8Bit(runtime) + QStringLiteral("/mixquill");
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted so a folder left by an earlier console is reused; whether it may be used
    // is decided by the lstat check below, not by this mkdir.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    struct stat info {};
    // lstat rather than stat, so a symlink at the path fails S_ISDIR instead of being followed;
    // the 0077 mask rejects any group or other permission bit, e.g. mode 0750 fails.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0) {
        error = QStringLiteral("refusing %1: not a private folder of this user").arg(folder);
        return {};
    }
    return folder;
}

ShutdownListener::ShutdownListener(std::function<void()> close, QObject* parent)
    : QObject(parent), closeConsole(std::move(close)) {}

ShutdownListener::~ShutdownListener() {
    if (server) {
        const QString path = server->fullServerName();
        server->close();
        QFile::remove(path);
    }
}

bool ShutdownListener::Listen(QString& error) {
    bool any = false;
    // The pipe is static and made once per process, and a second listener reuses it. O_NONBLOCK
    // lets SignalArrived drain it in a loop that stops when it is empty.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = QStringLiteral("no signal pipe");
    } else {
        signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier, &QSocketNotifier::activated, this, [this] { SignalArrived(); });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes system calls interrupted by these signals resume rather than fail with
        // EINTR.
        action.sa_flags = SA_RESTART;
        for (int signal : kCloseSignals) ::sigaction(signal, &action, nullptr);
        any = true;
    }
    // A failure here overwrites any signal-pipe message in error; the signals still work, and the
    // return value still reports them.
    const QString folder = ConsoleSocketFolder(error);
    if (folder.isEmpty()) return any;
    server = new QLocalServer(this);
    // UserAccessOption limits the socket file to this user, on top of the private folder and the
    // peer check.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The pid in the name gives each console its own socket, so QuitRunningConsoles can reach
    // several at once.
    const QString path = folder + QStringLiteral("/console-%1").arg(::getpid());
    QFile::remove(path);  // left by an earlier process of the same id
    if (!server->listen(path)) {
        error = server->errorString();
        delete server;
        server = nullptr;
        return any;
    }
    connect(server, &QLocalServer::newConnection, this, [this] { QuitRequestArrived(); });
    return true;
}

QString ShutdownListener::SocketPath() const { return server ? server->fullServerName() : QString(); }

void ShutdownListener::SignalArrived() {
    char bytes[16];
    // Several signals may have queued several bytes; all are drained so the notifier stops firing,
    // and one close runs for the lot.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    closeConsole();
}

void ShutdownListener::QuitRequestArrived() {
    while (QLocalSocket* client = server->nextPendingConnection()) {
        // Connections from another uid are dropped unread.
        if (!PeerIsUs(client->socketDescriptor())) {
            client->abort();
            client->deleteLater();
            continue;
        }
        // The socket stays open until this process ends, which tells the
        // asking program that the close has finished.
        auto take = [this, client] {
            if (client->readAll().contains(kQuitRequest.trimmed())) closeConsole();
        };
        connect(client, &QLocalSocket::readyRead, this, take);
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected would otherwise wait for a later
        // readyRead that may never come.
        if (client->bytesAvailable() > 0) take();
    }
}

int QuitRunningConsoles(QString& error) {
    const QString folder = ConsoleSocketFolder(error);
    if (folder.isEmpty()) return -1;
    int asked = 0;
    // QDir::System is the filter that lists sockets, which are neither plain files nor folders.
    const QStringList names = QDir(folder).entryList({QStringLiteral("console-*")}, QDir::System);
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (const QString& name : names) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(folder + QLatin1Char('/') + name);
        // Each entry waits up to two seconds to connect. All consoles are asked before any close
        // is waited for, so they close side by side.
        if (!socket->waitForConnected(kReplyWaitMs)) {
            // Nobody listens: a console that ended without removing it.
            QFile::remove(folder + QLatin1Char('/') + name);
            continue;
        }
        socket->write(kQuitRequest);
        socket->waitForBytesWritten(kReplyWaitMs);
        sockets.push_back(std::move(socket));
        ++asked;
    }
    // A console that already closed and dropped the connection is skipped; the rest are waited on
    // one after another, each for up to kCloseWaitMs.
    for (auto& socket : sockets)
        if (socket->state() != QLocalSocket::UnconnectedState) socket->waitForDisconnected(kCloseWaitMs);
    return asked;
}
