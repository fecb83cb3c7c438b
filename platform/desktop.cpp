#include "platform/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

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
