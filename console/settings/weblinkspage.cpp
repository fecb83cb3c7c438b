/*
 * Builds the browser-remote settings page and keeps it in step with an IWebHost. The constructor
 * lays out the fields, the status line and a scrolling grid for link rows, then starts a
 * one-second timer that calls ShowState while the page is visible. ShowState reads WebNow, grows
 * the grid through BuildRows and redraws a row's QR code only when its URL changed. Apply and each
 * row's New token button call the host and then ShowState, so the page shows what the host did.
 */
#include "console/settings/weblinkspage.h"

#include <qrencode.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace settings {

namespace {

constexpr int kQuietZone = 4;  // modules of white around the code
// Pixels per module edge: a 21-module code gives (21 + 2 * 4) * 3 = 87 pixels square.
constexpr int kModulePixels = 3;
constexpr int kRefreshMs = 1000;

}  // namespace

QImage QrImage(const QString& text, int scale) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits, and the last argument makes
    // encoding case-sensitive; a null result, such as for text too long for any version, yields a
    // null QImage.
    QRcode* code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return {};
    const int side = (code->width + 2 * kQuietZone) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale, Qt::black);
    // The painter is ended before the image is returned, and the code is freed only after its data
    // has been read.
    p.end();
    QRcode_free(code);
    return image;
}

TWebLinksPage::TWebLinksPage(QWidget* parent, IWebHost& h) : QWidget(parent), host(h) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    onBox = new QCheckBox(QStringLiteral("Serve the mixer to browsers"), this);
    onBox->setObjectName(QStringLiteral("WebOn"));
    portBox = new QSpinBox(this);
    portBox->setObjectName(QStringLiteral("WebPort"));
    portBox->setRange(1, 65535);
    portBox->setValue(8080);
    addressEdit = new QLineEdit(this);
    addressEdit->setObjectName(QStringLiteral("WebAddress"));
    addressEdit->setPlaceholderText(QStringLiteral("127.0.0.1"));
    addressEdit->setToolTip(QStringLiteral("0.0.0.0 for every network; there is no TLS: use a network you trust"));
    applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("WebApply"));
    form->addRow(onBox);
    form->addRow(QStringLiteral("TCP port:"), portBox);
    form->addRow(QStringLiteral("Listen on:"), addressEdit);
    auto* applyRow = new QHBoxLayout;
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("WebStatus"));
    statusLabel->setWordWrap(true);
    applyRow->addWidget(statusLabel, 1);
    applyRow->addWidget(applyButton);
    layout->addLayout(form);
    layout->addLayout(applyRow);
    auto* note = new QLabel(
        QStringLiteral("Each link opens the mixer in a browser. Control changes everything, View only "
                       "watches, a mix link changes and sees one bus pair. No TLS: listen beyond this "
                       "machine only on a network you trust."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    grid = new QGridLayout(inner);
    grid->setColumnStretch(2, 1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    connect(applyButton, &QPushButton::clicked, this, [this] { Apply(); });
    refresh = new QTimer(this);
    refresh->setInterval(kRefreshMs);
    // Hidden pages skip the refresh; the ShowState call at the end of the constructor fills the
    // page without waiting a second.
    connect(refresh, &QTimer::timeout, this, [this] {
        if (isVisible()) ShowState();
    });
    refresh->start();
    ShowState();
}

void TWebLinksPage::BuildRows(size_t count) {
    // Rows are only appended: when the host reports fewer links, the rows past its count keep
    // their last text. index is captured by value so each button renews its own link.
    while (rows.size() < count) {
        const auto index = rows.size();
        const int r = int(index);
        Row row;
        row.role = new QLabel(this);
        row.role->setObjectName(QStringLiteral("LinkRole%1").arg(r));
        row.code = new QLabel(this);
        row.code->setObjectName(QStringLiteral("LinkCode%1").arg(r));
        row.url = new QLineEdit(this);
        row.url->setObjectName(QStringLiteral("LinkUrl%1").arg(r));
        row.url->setReadOnly(true);
        row.url->setMinimumWidth(260);
        row.renew = new QPushButton(QStringLiteral("New token"), this);
        row.renew->setObjectName(QStringLiteral("LinkRenew%1").arg(r));
        row.renew->setToolTip(QStringLiteral("A new address for this link; its old connections end"));
        connect(row.renew, &QPushButton::clicked, this, [this, index] {
            host.RenewLink(index);
            ShowState();
        });
        grid->addWidget(row.role, r, 0);
        grid->addWidget(row.code, r, 1);
        grid->addWidget(row.url, r, 2);
        grid->addWidget(row.renew, r, 3);
        rows.push_back(row);
    }
}

void TWebLinksPage::ShowState() {
    const WebState state = host.WebNow();
    // While the user is editing any of these three fields, none of them is overwritten; the status
    // line and link rows still refresh.
    if (!onBox->hasFocus() && !portBox->hasFocus() && !addressEdit->hasFocus()) {
        onBox->setChecked(state.on);
        // A port of 0 leaves the spin box as it was, since 0 is outside its 1-65535 range.
        if (state.port) portBox->setValue(state.port);
        addressEdit->setText(state.address);
    }
    statusLabel->setText(state.on ? QStringLiteral("Listening on %1:%2, %3 connected")
                                        .arg(state.address)
                                        .arg(state.port)
                                        .arg(state.clients)
                                  : QStringLiteral("Off"));
    BuildRows(state.links.size());
    for (size_t i = 0; i < state.links.size(); ++i) {
        Row& row = rows[i];
        const WebLinkState& link = state.links[i];
        row.role->setText(link.role);
        // The QR image is rebuilt only when the URL text changes, so the timer does not re-encode
        // every link each second; an empty URL clears the pixmap and its accessible name.
        if (row.url->text() != link.url) {
            row.url->setText(link.url);
            row.url->setCursorPosition(0);  // the host and port show first
            row.code->setPixmap(link.url.isEmpty() ? QPixmap()
                                                   : QPixmap::fromImage(QrImage(link.url, kModulePixels)));
            row.code->setAccessibleName(link.url.isEmpty() ? QString() : QStringLiteral("QR code of %1").arg(link.role));
        }
        row.renew->setAccessibleName(QStringLiteral("New token for %1").arg(link.role));
    }
}

void TWebLinksPage::Apply() {
    QString address = addressEdit->text().trimmed();
    // A blank or whitespace-only address falls back to the loopback default shown as the
    // placeholder.
    if (address.isEmpty()) address = QStringLiteral("127.0.0.1");
    QString error;
    if (!host.ApplyWeb(onBox->isChecked(), address, uint16_t(portBox->value()), error)) {
        // ShowState runs first so the fields show the host's state, then the error replaces the
        // status text until the next timer tick rewrites it.
        ShowState();
        statusLabel->setText(QStringLiteral("Not listening: %1").arg(error));
        return;
    }
    ShowState();
}

}  // namespace settings
