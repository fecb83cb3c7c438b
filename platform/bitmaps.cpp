#include "platform/bitmaps.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QResource>

#include <algorithm>
#include <mutex>

#include "platform/packedbitmap.h"

namespace platform {

namespace {

// The images loaded so far by lower-case name. They share the resources'
// memory, so keeping them costs a QImage header each.
struct Loaded {
    std::mutex mutex;
    QHash<QString, QImage> images;
};

Loaded& TheLoaded() {
    static Loaded loaded;
    return loaded;
}

QImage Unpack(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return packed::View(resource.data(), resource.size());
    // Compressed resources are inflated into a buffer of their own, which
    // the image must not outlive: it takes a copy.
    const QByteArray bytes = resource.uncompressedData();
    return packed::View(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()).copy();
}

}  // namespace

MissingBitmap::MissingBitmap(const QString& n)
    : std::runtime_error("bitmap resource missing: " + n.toStdString()), name(n) {}

QString BitmapPath(const QString& name) {
    return QStringLiteral(":/bitmaps/") + name.toLower() + QStringLiteral(".rgb32");
}

Override<int>& ScaleOverride() {
    static Override<int> scale;
    return scale;
}

ScopedBitmapScale::ScopedBitmapScale(int scale) : scope(ScaleOverride(), scale) {}

int BitmapScale() {
    if (const int* scale = ScaleOverride().Installed()) return *scale;
    return qApp && qApp->devicePixelRatio() > 1.0 ? 2 : 1;
}

QImage LoadBitmap(const QString& name) {
    const int scale = BitmapScale();
    const QString base = name.toLower();
    const QString key = scale == 1 ? base : base + QStringLiteral("@%1x").arg(scale);
    Loaded& loaded = TheLoaded();
    std::lock_guard lock(loaded.mutex);
    const auto found = loaded.images.constFind(key);
    if (found != loaded.images.constEnd()) return *found;
    QImage image = Unpack(BitmapPath(key));
    if (!image.isNull()) {
        image.setDevicePixelRatio(scale);
    } else if (scale != 1) {
        // No high-density image of this one: the ordinary one, drawn up.
        image = Unpack(BitmapPath(base));
    }
    if (image.isNull()) throw MissingBitmap(name);
    loaded.images.insert(key, image);
    return image;
}

bool HasBitmap(const QString& name) { return QFile::exists(BitmapPath(name)); }

QStringList LoadedBitmaps() {
    Loaded& loaded = TheLoaded();
    std::lock_guard lock(loaded.mutex);
    QStringList names = loaded.images.keys();
    std::sort(names.begin(), names.end());
    return names;
}

void ForgetLoadedBitmaps() {
    Loaded& loaded = TheLoaded();
    std::lock_guard lock(loaded.mutex);
    loaded.images.clear();
}

}  // namespace platform
