/*
 * Keeps the browser remote's listen settings and per-link tokens in the per-user native settings
 * file, under one group. Links builds its entries once. It loads each token, or replaces a
 * malformed or missing one with a fresh random token. Every write is synced before KeepConfPrivate
 * narrows the file's permissions.
 */
#include "console/web/weblinks.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <string>

#include "console/remote/oscserver.h"

namespace web {

namespace {

const QString kGroup = QStringLiteral("Remote");
const QString kPort = QStringLiteral("WebPort");
const QString kAddress = QStringLiteral("WebAddress");

QSettings Open() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velk"),
                     QStringLiteral("Mixquill"));
}

// Only the exact form NewToken makes is accepted: 32 characters of 0-9 and a-f. Anything else,
// upper-case hex included, counts as missing and is replaced.
bool WellFormed(const QByteArray& token) {
    if (token.size() != 32) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

QString Link::RoleWord() const {
    switch (role) {
        case Role::Control: return QStringLiteral("control");
        case Role::View: return QStringLiteral("view");
        case Role::Mix: return QStringLiteral("mix");
    }
    return {};
}

QString Link::Key() const {
    switch (role) {
        case Role::Control: return QStringLiteral("WebTokenControl");
        case Role::View: return QStringLiteral("WebTokenView");
        // Mix keys count pairs from 1: pair 0 is stored under WebTokenMix1.
        case Role::Mix: return QStringLiteral("WebTokenMix%1").arg(pair + 1);
    }
    return {};
}

WebSettings ReadWebSettings() {
    QSettings settings = Open();
    settings.beginGroup(kGroup);
    WebSettings values;
    bool ok = false;
    const int port = settings.value(kPort).toString().trimmed().toInt(&ok);
    // A missing, non-numeric or out-of-range port leaves the default 0 (off); an empty address
    // leaves 127.0.0.1.
    if (ok && port > 0 && port <= 65535) values.port = uint16_t(port);
    const QString address = settings.value(kAddress).toString().trimmed();
    if (!address.isEmpty()) values.address = address;
    return values;
}

void WriteWebSettings(const WebSettings& values) {
    {
        QSettings settings = Open();
        settings.beginGroup(kGroup);
        settings.setValue(kPort, int(values.port));
        settings.setValue(kAddress, values.address);
        settings.sync();
    }
    KeepConfPrivate();
}

WebSettings WebSettingsForRun(const QString& listen) {
    if (listen.isEmpty()) return ReadWebSettings();
    std::string address;
    uint16_t port = 0;
    if (!remote::ParseListen(listen.toStdString(), "127.0.0.1", address, port)) return {0, {}};
    return {port, QString::fromStdString(address)};
}

QByteArray NewToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words make 16 bytes, which toHex writes as 32 lower-case digits, the form
    // WellFormed accepts.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

bool SameToken(QByteArrayView a, QByteArrayView b) {
    // Every byte of the longer is looked at, whatever differs first.
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths already set diff, so a prefix of a token never matches; the shorter side
    // reads as zero bytes past its end.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = i < a.size() ? uint8_t(a[i]) : uint8_t(0);
        const auto y = i < b.size() ? uint8_t(b[i]) : uint8_t(0);
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

void KeepConfPrivate() {
    const QString file = Open().fileName();
    if (QFile::exists(file)) QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

Links::Links(int pairs) {
    links.push_back({Role::Control, -1, {}});
    links.push_back({Role::View, -1, {}});
    for (int p = 0; p < pairs; ++p) links.push_back({Role::Mix, p, {}});
    // Set only when a token was generated, so a file that needed no new token keeps its
    // permissions as they are.
    bool made = false;
    {
        QSettings settings = Open();
        settings.beginGroup(kGroup);
        for (Link& link : links) {
            const QByteArray kept = settings.value(link.Key()).toString().trimmed().toLatin1();
            if (WellFormed(kept)) {
                link.token = kept;
            } else {
                link.token = NewToken();
                settings.setValue(link.Key(), QString::fromLatin1(link.token));
                made = true;
            }
        }
        settings.sync();
    }
    if (made) KeepConfPrivate();
}

const Link* Links::Find(QByteArrayView token) const {
    const Link* found = nullptr;
    for (const Link& link : links)
        if (SameToken(link.token, token)) found = &link;
    return found;
}

void Links::Renew(size_t index) {
    if (index >= links.size()) return;
    links[index].token = NewToken();
    {
        QSettings settings = Open();
        settings.beginGroup(kGroup);
        settings.setValue(links[index].Key(), QString::fromLatin1(links[index].token));
        settings.sync();
    }
    KeepConfPrivate();
}

}  // namespace web
