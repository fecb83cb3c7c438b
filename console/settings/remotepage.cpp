/*
 * Builds the OSC page with fixed geometry and reaches the remote control only through IRemoteHost.
 * ShowState copies a whole RemoteState snapshot into the controls, replacing anything typed; a
 * once-a-second timer refreshes only the client list, leaving the fields being edited alone. Apply
 * sends the checkbox, trimmed address and port, reloads the state and, on failure, puts the host's
 * error in the status line.
 */
#include "console/settings/remotepage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace settings {

namespace {

constexpr int kLeft = 8;
constexpr int kRow = 22;
// Shown in place of a reported port of 0, which the spin box's range could not hold.
constexpr int kDefaultPort = 9000;
constexpr int kRefreshMs = 1000;  // the clients' list: subscriptions last 10 s

}  // namespace

TRemotePage::TRemotePage(QWidget* parent, IRemoteHost& h) : QWidget(parent), host(h) {
    setObjectName(QStringLiteral("RemoteTab"));
    onBox = new QCheckBox(QStringLiteral("OSC remote control"), this);
    onBox->setObjectName(QStringLiteral("RemoteOn"));
    onBox->setGeometry(kLeft, 6, 180, 20);

    auto* portCaption = new QLabel(QStringLiteral("UDP port:"), this);
    portCaption->setGeometry(kLeft, 6 + kRow, 70, 20);
    portBox = new QSpinBox(this);
    portBox->setObjectName(QStringLiteral("RemotePort"));
    // Port 0 is excluded and the top is 65535, so the uint16_t cast in Apply always fits.
    portBox->setRange(1, 65535);
    portBox->setGeometry(kLeft + 72, 6 + kRow, 72, 20);

    auto* addressCaption = new QLabel(QStringLiteral("Listen on:"), this);
    addressCaption->setGeometry(kLeft, 6 + 2 * kRow, 70, 20);
    addressEdit = new QLineEdit(this);
    addressEdit->setObjectName(QStringLiteral("RemoteAddress"));
    addressEdit->setGeometry(kLeft + 72, 6 + 2 * kRow, 130, 20);

    applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("RemoteApply"));
    applyButton->setGeometry(kLeft + 208, 6 + 2 * kRow, 60, 20);
    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("RemoteStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->setGeometry(kLeft, 6 + 3 * kRow, 270, 34);

    auto* clientsCaption = new QLabel(QStringLiteral("Subscribed clients:"), this);
    clientsCaption->setGeometry(kLeft, 8 + 3 * kRow + 34, 150, 18);
    clientList = new QListWidget(this);
    clientList->setObjectName(QStringLiteral("RemoteClients"));
    clientList->setGeometry(kLeft, 8 + 4 * kRow + 30, 270, 60);

    refresh = new QTimer(this);
    refresh->setInterval(kRefreshMs);
    // Only the list is refreshed here, so a port or address being typed is not overwritten every
    // second.
    connect(refresh, &QTimer::timeout, this, [this] {
        clientList->clear();
        clientList->addItems(host.RemoteNow().clients);
    });
    refresh->start();
    ShowState();
}

void TRemotePage::ShowState() {
    const RemoteState state = host.RemoteNow();
    onBox->setChecked(state.on);
    portBox->setValue(state.port != 0 ? state.port : kDefaultPort);
    addressEdit->setText(state.address.isEmpty() ? QStringLiteral("127.0.0.1") : state.address);
    clientList->clear();
    clientList->addItems(state.clients);
    statusLabel->setText(state.on ? QStringLiteral("Listening. OSC has no authentication: anyone "
                                                   "who reaches the port can change the mix.")
                                  : QStringLiteral("Off."));
}

void TRemotePage::Apply() {
    QString error;
    const bool ok = host.ApplyRemote(onBox->isChecked(), addressEdit->text().trimmed(),
                                     uint16_t(portBox->value()), error);
    // ShowState comes first because it resets the status text; the error written afterwards is not
    // overwritten.
    ShowState();
    if (!ok) statusLabel->setText(error);
}

}  // namespace settings
