/*
 * Gives the documents folder and the desktop bounds, each answered by a test override when one is
 * installed and otherwise by Qt. Each answer has its own function-local Override that the scoped
 * classes install into, so a replacement lasts only while its scope object lives.
 */
#include "platform/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <cstdlib>

namespace platform {
namespace {
Override<QString>& DocumentsOverride() {
    static Override<QString> folder;
    return folder;
}
Override<QRect>& BoundsOverride() {
    static Override<QRect> bounds;
    return bounds;
}
}  // namespace

QString DocumentsFolder() {
    if (const QString* folder = DocumentsOverride().Installed()) return *folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool HasDisplay() {
    // The first variable that is set and not empty decides; a variable set to an empty string
    // counts as unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

QRect DesktopBounds() {
    if (const QRect* bounds = BoundsOverride().Installed()) return *bounds;
    QRect bounds;
    // The union starts from a null rectangle, and a union with a null rectangle yields the other
    // one, so with no screens the result stays null.
    for (const QScreen* screen : QGuiApplication::screens()) bounds |= screen->geometry();
    return bounds;
}

ScopedDocumentsFolder::ScopedDocumentsFolder(QString folder)
    : scope(DocumentsOverride(), std::move(folder)) {}

ScopedDesktopBounds::ScopedDesktopBounds(QRect bounds) : scope(BoundsOverride(), bounds) {}

}  // namespace platform
