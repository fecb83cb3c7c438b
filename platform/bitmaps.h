// Bitmaps by resource name, as the console's controls load them. Every
// bitmap of the console is compiled into the Qt resource system, packed
// (platform/packedbitmap.h), at ":/bitmaps/<name in lower case>.rgb32", so
// a control names "FaderThumb" or "faderthumb" alike.
//
// Each bitmap is there twice: at its own size, and at twice that as
// "<name>@2x" for screens of more than one device pixel per logical pixel.
// Loading picks by the program's device pixel ratio; a 2x image carries
// that ratio, so it draws at the size of the 1x one and every position on
// it stays in logical pixels.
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

#include "platform/testoverride.h"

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

// Loads the named bitmap as 32-bit RGB (alpha ignored), at the bitmap scale
// (the 1x image when no 2x one exists). Throws MissingBitmap.
QImage LoadBitmap(const QString& name);

// The scale LoadBitmap takes: 2 when the application's device pixel ratio
// is above 1 (1.25, 1.5 and 2 alike: the 2x image drawn down stays sharper
// than the 1x drawn up), else 1.
int BitmapScale();

// Replaces the window system's answer while alive, so a headless test can
// load the high-density set. Nesting restores the previous override.
class ScopedBitmapScale {
public:
    explicit ScopedBitmapScale(int scale);

private:
    Override<int>::Scope scope;
};

// True when the named bitmap is present.
bool HasBitmap(const QString& name);

// The bitmaps loaded in this process so far, by name in lower case (with
// "@2x" for the high-density ones), sorted.
QStringList LoadedBitmaps();

// Forgets which bitmaps were loaded, so that a test can watch what one
// step loads; images already handed out stay valid.
void ForgetLoadedBitmaps();

}  // namespace platform
