// What a control drew, as 32-bit RGB, and the bitmaps it drew from.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/bitmaps.h"

inline QImage Drawn(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Rows [top, top + height) of `image` as their own image.
inline QImage Rows(const QImage& image, int top, int height) {
    return image.copy(0, top, image.width(), height).convertToFormat(QImage::Format_RGB32);
}

inline QImage Bitmap(const char* name) { return platform::LoadBitmap(QString::fromLatin1(name)); }
