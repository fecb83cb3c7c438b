#include "console/shell/settingsstore.h"

#include <QSettings>
#include <optional>

namespace {

constexpr const char* kOrganisation = "Velk";
constexpr const char* kApplication = "Mixquill";
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kDisplayedBus = QStringLiteral("DisplayedBus");
const QString kAlwaysOnTop = QStringLiteral("Always on top");
const QString kSessionName = QStringLiteral("Most recent session name");

// The native store: an INI file in the user's configuration folder on Linux
// (~/.config/Velk/Mixquill.conf), the current user's registry on Windows.
QSettings Open() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication); }

// An integer value, or nothing when it is missing or not a whole number.
std::optional<int32_t> ReadInteger(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    const int32_t number = value.toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

bool Within(int32_t value, int32_t start, int32_t length) {
    return value >= start && value < start + length;
}

}  // namespace

SettingsStore::SettingsStore(const char* modelName) : group(QString::fromLatin1(modelName)) {}

StoredConsole SettingsStore::Read(const StoredConsole& defaults, const QRect& desktop) const {
    QSettings settings = Open();
    settings.beginGroup(group);
    StoredConsole values = defaults;
    const std::optional<int32_t> left = ReadInteger(settings, kLeft);
    if (!left) return values;
    const std::optional<int32_t> top = ReadInteger(settings, kTop);
    if (!top) {
        // Reading ends at the missing top edge: the left edge is taken as
        // read, before the desktop test could look at it.
        values.position.setX(*left);
        return values;
    }
    if (Within(*left, desktop.left(), desktop.width())) values.position.setX(*left);
    if (Within(*top, desktop.top(), desktop.height())) values.position.setY(*top);
    const std::optional<int32_t> bus = ReadInteger(settings, kDisplayedBus);
    if (!bus) return values;
    values.displayedBus = static_cast<uint16_t>(*bus);
    const std::optional<int32_t> onTop = ReadInteger(settings, kAlwaysOnTop);
    if (!onTop) return values;
    values.alwaysOnTop = *onTop;
    const QVariant name = settings.value(kSessionName);
    if (!name.isValid()) return values;
    values.sessionName = name.toString();
    return values;
}

void SettingsStore::Write(const StoredConsole& values) const {
    QSettings settings = Open();
    if (!settings.isWritable()) return;
    settings.beginGroup(group);
    settings.setValue(kLeft, values.position.x());
    settings.setValue(kTop, values.position.y());
    settings.setValue(kDisplayedBus, int(values.displayedBus));
    settings.setValue(kAlwaysOnTop, values.alwaysOnTop);
    settings.setValue(kSessionName, values.sessionName);
    settings.endGroup();
    settings.sync();
}
