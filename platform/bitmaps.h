// Bitmaps by resource name, as the console's controls load them. Every
// bitmap of the console is compiled into the Qt resource system, packed
// (platform/packedbitmap.h), at ":/bitmaps/<name in lower case>.rgb32", so
// a control names "FaderThumb" or "faderthumb" alike.
//
// A bitmap is looked up once per process and every later load returns the
// same image, which reads its pixels from the resource itself: loading
// decodes and copies nothing. A control that draws into its copy (QImage
// is implicitly shared) detaches a private one; the others keep the
// artwork. Loading is safe from any thread.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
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

// The bitmaps loaded in this process so far, by name in lower case, sorted.
QStringList LoadedBitmaps();

// Forgets which bitmaps were loaded, so that a test can watch what one
// step loads; images already handed out stay valid.
void ForgetLoadedBitmaps();

}  // namespace platform
