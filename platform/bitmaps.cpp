#include "platform/bitmaps.h"

#include <QFile>

namespace platform {

MissingBitmap::MissingBitmap(const QString& n)
    : std::runtime_error("bitmap resource missing: " + n.toStdString()), name(n) {}

QString BitmapPath(const QString& name) {
    return QStringLiteral(":/bitmaps/") + name.toLower() + QStringLiteral(".png");
}

QImage LoadBitmap(const QString& name) {
    QImage image(BitmapPath(name));
    if (image.isNull()) throw MissingBitmap(name);
    return image.convertToFormat(QImage::Format_RGB32);
}

bool HasBitmap(const QString& name) { return QFile::exists(BitmapPath(name)); }

}  // namespace platform
