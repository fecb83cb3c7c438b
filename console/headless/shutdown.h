// The ways another program closes a running console exactly as the user's
// close does (meter timer stopped, session stored in flash, settings
// written): SIGTERM, SIGINT and SIGHUP, and `mixquill --quit`, which asks
// every console of the same user through a local socket only that user
// can reach.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QSocketNotifier;

class ShutdownListener : public QObject {
public:
    // `closeConsole` runs on the window's thread, once per request.
    explicit ShutdownListener(std::function<void()> closeConsole, QObject* parent = nullptr);
    ~ShutdownListener() override;

    // Starts listening; false with `error` set when neither the signals nor
    // the socket could be set up (the console runs on without them).
    bool Listen(QString& error);
    QString SocketPath() const;

private:
    void SignalArrived();
    void QuitRequestArrived();

    std::function<void()> closeConsole;
    QSocketNotifier* signalNotifier = nullptr;
    QLocalServer* server = nullptr;
};

// The private folder the consoles' sockets live in: $XDG_RUNTIME_DIR/mixquill,
// else /tmp/mixquill-<uid>. Created 0700; a folder owned by someone else,
// open to others or not a folder is refused with `error` set.
QString ConsoleSocketFolder(QString& error);

// `mixquill --quit`: asks every running console of this user to close and
// waits until each has (the store to flash may take a while). Returns the
// number of consoles asked; -1 with `error` set when the folder is unusable.
int QuitRunningConsoles(QString& error);
