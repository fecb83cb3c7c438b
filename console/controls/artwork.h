// Shared helpers of the bitmap controls: the console's fonts and the
// vertical frame strips most bitmaps are made of.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>

class QPainter;

namespace artwork {

// The console's sans-serif face (Liberation Sans, DejaVu Sans as fallback)
// sized by the desk's font heights: a positive height is the character
// cell, a negative one the character height, in pixels.
QFont ConsoleFont(int height);

// 0xRRGGBB as a colour.
QColor Rgb(uint32_t rgb);

// Every row, column and height below is in logical pixels: on a bitmap of
// the high-density set (device pixel ratio 2) each stands for two of its
// pixels, and the images made from it keep its ratio.

// Rows index x height .. index x height + height - 1 of a strip of frames
// stacked top to bottom, copied unchanged. A frame past the strip's end is
// black.
QImage Frame(const QImage& strip, int index, int height);

// Copies rows [fromRow, toRow) of `source` into `target` at the same place,
// full width of the narrower image. Both have the same pixel ratio.
void CopyRows(QImage& target, const QImage& source, int fromRow, int toRow, int targetX = 0,
              int sourceX = 0, int width = -1);

// Draws the part of `image` that lies under `area` (logical pixels, the
// image's top-left at 0, 0) at the same place.
void DrawPart(QPainter& painter, const QRect& area, const QImage& image);

}  // namespace artwork
