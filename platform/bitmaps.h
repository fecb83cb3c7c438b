// Bitmaps by resource name, as the console's controls load them. Every
// bitmap of the console is compiled into the Qt resource system at
// ":/bitmaps/<name in lower case>.png", so a control names "FaderThumb" or
// "faderthumb" alike.
#pragma once

#include <QImage>
#include <QString>
#include <stdexcept>

namespace platform {

// Thrown when a named bitmap is not among the resources: a control cannot
// be built without its artwork, so the creating window's set-up ends.
class MissingBitmap : public std::runtime_error {
public:
    explicit MissingBitmap(const QString& name);
    const QString& Name() const { return name; }

private:
    QString name;
};

// The resource path a bitmap name maps to.
QString BitmapPath(const QString& name);

// Loads the named bitmap as 32-bit RGB (alpha ignored). Throws MissingBitmap.
QImage LoadBitmap(const QString& name);

// True when the named bitmap is present.
bool HasBitmap(const QString& name);

}  // namespace platform
