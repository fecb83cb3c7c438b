/*
 * Holds the drawing helpers the bitmap controls share: the console font, 0xRRGGBB colours, and
 * routines that cut frames and rows out of strip bitmaps. Frame, CopyRows and DrawPart take
 * logical pixels. Each multiplies them by the image's device pixel ratio, which Scale rounds to a
 * whole number, so one set of coordinates serves both normal and high-density artwork.
 */
#include "console/controls/artwork.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace artwork {

QFont ConsoleFont(int height) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // A cell height includes the internal leading, about 15 % of the cell
    // for these faces.
    const int pixels = height < 0 ? -height : std::max(1, height * 87 / 100);
    font.setPixelSize(pixels);
    return font;
}

QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

namespace {
// Device pixels per logical pixel of an image: 1 or 2.
int Scale(const QImage& image) {
    return image.isNull() ? 1 : std::max(1, int(std::lround(image.devicePixelRatio())));
}
}  // namespace

QImage Frame(const QImage& strip, int index, int logicalHeight) {
    const int scale = Scale(strip);
    const int height = logicalHeight * scale;
    // A null strip still yields a black frame one pixel wide, so a caller always gets an image it
    // can draw.
    QImage frame(strip.isNull() ? 1 : strip.width(), height, QImage::Format_RGB32);
    frame.setDevicePixelRatio(scale);
    frame.fill(Qt::black);
    if (strip.isNull()) return frame;
    // Converting to RGB32 lets each scan line be copied as raw QRgb words.
    const QImage rgb = strip.format() == QImage::Format_RGB32
                           ? strip
                           : strip.convertToFormat(QImage::Format_RGB32);
    // Example at scale 2 with a 19-pixel frame: height is 38, so frame 2 starts at device row 76.
    const int top = index * height;
    for (int row = 0; row < height; ++row) {
        // Rows outside the strip are skipped and stay black; this is how a frame past the end
        // comes out black.
        if (top + row < 0 || top + row >= rgb.height()) continue;
        std::copy_n(reinterpret_cast<const QRgb*>(rgb.constScanLine(top + row)), frame.width(),
                    reinterpret_cast<QRgb*>(frame.scanLine(row)));
    }
    return frame;
}

void CopyRows(QImage& target, const QImage& source, int fromRow, int toRow, int targetX,
              int sourceX, int width) {
    if (source.isNull() || target.isNull()) return;
    const int scale = Scale(source);
    fromRow *= scale;
    toRow *= scale;
    targetX *= scale;
    sourceX *= scale;
    if (width > 0) width *= scale;
    // A negative width means as wide as both images allow from their x offsets.
    if (width < 0) width = std::min(source.width() - sourceX, target.width() - targetX);
    width = std::min({width, source.width() - sourceX, target.width() - targetX});
    fromRow = std::max(fromRow, 0);
    toRow = std::min({toRow, source.height(), target.height()});
    // Nothing is copied when the offsets leave no overlap.
    if (width <= 0) return;
    for (int row = fromRow; row < toRow; ++row) {
        const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(row)) + sourceX;
        std::copy_n(from, width, reinterpret_cast<QRgb*>(target.scanLine(row)) + targetX);
    }
}

void DrawPart(QPainter& painter, const QRect& area, const QImage& image) {
    const int scale = Scale(image);
    if (scale == 1) {
        painter.drawImage(area.topLeft(), image, area);
        return;
    }
    painter.drawImage(QRectF(area), image,
                      QRectF(area.x() * scale, area.y() * scale, area.width() * scale,
                             area.height() * scale));
}

}  // namespace artwork
