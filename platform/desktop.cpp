#include "platform/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <cstdlib>

namespace platform {
namespace {
std::optional<QString>& DocumentsOverride() {
    static std::optional<QString> folder;
    return folder;
}
std::optional<QRect>& BoundsOverride() {
    static std::optional<QRect> bounds;
    return bounds;
}
}  // namespace

QString DocumentsFolder() {
    if (DocumentsOverride()) return *DocumentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

QRect DesktopBounds() {
    if (BoundsOverride()) return *BoundsOverride();
    QRect bounds;
    for (const QScreen* screen : QGuiApplication::screens()) bounds |= screen->geometry();
    return bounds;
}

ScopedDocumentsFolder::ScopedDocumentsFolder(QString folder) : previous(DocumentsOverride()) {
    DocumentsOverride() = std::move(folder);
}
ScopedDocumentsFolder::~ScopedDocumentsFolder() { DocumentsOverride() = previous; }

ScopedDesktopBounds::ScopedDesktopBounds(QRect bounds) : previous(BoundsOverride()) {
    BoundsOverride() = bounds;
}
ScopedDesktopBounds::~ScopedDesktopBounds() { BoundsOverride() = previous; }

}  // namespace platform
