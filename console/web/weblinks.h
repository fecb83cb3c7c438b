// The browser remote's links and where it listens. Each link is a role and
// a random 128-bit token: a control link changes everything, a view link
// only watches, and one mix link per output bus pair changes and sees only
// that pair. The tokens live in Mixquill.conf ([Remote] WebToken...), which
// is kept readable by its owner only; the listen port and address are
// [Remote] WebPort (0 = off) and WebAddress (default 127.0.0.1).
//
// QtCore only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

struct ModelInfo;

namespace web {

enum class Role : uint8_t { Control, View, Mix };

struct Link {
    Role role = Role::Control;
    int pair = -1;     // the mix link's output bus pair, 0-based; -1 otherwise
    QByteArray token;  // 32 lower-case hex digits
    // The word a listing shows: "control", "view", "mix".
    QString RoleWord() const;
    // The key of its token in Mixquill.conf's [Remote] group.
    QString Key() const;
};

// What Mixquill.conf says about the browser remote.
struct WebSettings {
    uint16_t port = 0;  // 0: off
    QString address = QStringLiteral("127.0.0.1");
};
WebSettings ReadWebSettings();
void WriteWebSettings(const WebSettings& settings);
// What a run takes: Mixquill.conf's, or "[ADDRESS:]PORT" given for this
// run (--web) instead; none (port 0) when that is not a listen address.
WebSettings WebSettingsForRun(const QString& listen);

// 128 bits from the system's random source, as 32 hex digits.
QByteArray NewToken();
// Equal, in a time that does not depend on where they differ.
bool SameToken(QByteArrayView a, QByteArrayView b);
// Makes Mixquill.conf readable and writable by its owner only.
void KeepConfPrivate();

// Every link of a model with `pairs` output bus pairs: control, view, then
// the mix links in pair order. Tokens missing from Mixquill.conf are made
// and written there at once.
class Links {
public:
    explicit Links(int pairs);
    const std::vector<Link>& All() const { return links; }
    // The link of `token`, compared with every token in constant time each;
    // null when none has it.
    const Link* Find(QByteArrayView token) const;
    // A new token for link `index`, written to Mixquill.conf.
    void Renew(size_t index);

private:
    std::vector<Link> links;
};

}  // namespace web
