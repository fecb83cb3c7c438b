// The settings dialog's Remote page: the OSC remote control on or off, its
// UDP port and listen address, and the clients subscribed now. The page
// reaches the remote control through IRemoteHost (the window's), so it
// knows nothing of the server; Apply starts, moves or stops it, and what
// was applied is kept for the next start.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

namespace settings {

struct RemoteState {
    bool on = false;
    uint16_t port = 0;
    QString address;
    // "host:port", with " (meters)" for meter subscribers and ", N dropped"
    // when messages to it went past its budget.
    QStringList clients;
};

class IRemoteHost {
public:
    virtual RemoteState RemoteNow() = 0;
    // Off, or on at `address`:`port`; false with `error` when it cannot
    // listen there (then it is off).
    virtual bool ApplyRemote(bool on, const QString& address, uint16_t port, QString& error) = 0;

protected:
    ~IRemoteHost() = default;
};

class TRemotePage : public QWidget {
public:
    TRemotePage(QWidget* parent, IRemoteHost& host);

    // Shows the host's state: the switch, port, address and clients.
    void ShowState();
    // The Apply button's handler.
    void Apply();

    QCheckBox* onBox = nullptr;
    QSpinBox* portBox = nullptr;
    QLineEdit* addressEdit = nullptr;
    QPushButton* applyButton = nullptr;
    QLabel* statusLabel = nullptr;
    QListWidget* clientList = nullptr;

private:
    IRemoteHost& host;
    QTimer* refresh = nullptr;
};

}  // namespace settings
