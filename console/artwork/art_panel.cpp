/*
 * Generates the brushed-metal panel that backgrounds and control bitmaps are painted on, plus
 * shared drawing helpers. Panel colour is a pure function of window position and finish. It adds
 * per-row hashed brushing strokes, a drift that repeats every module pitch, a fine grain and a
 * light that fades toward the bottom. Any two images filled with matching origins therefore line
 * up without seams. One global draw scale sizes canvases and scaled pixel art, and fillPanel gives
 * each block of device pixels the colour of its single logical pixel.
 */
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace art {
namespace {

// Integer bit mixing: each shift-xor and multiply spreads input bits across the word, so
// neighbouring coordinates give unrelated values.
uint32_t scramble(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// C++ % keeps the sign of x, so this adds the pitch back for negative x; x = -3 gives kModulePitch
// - 3.
int wrapModule(int x) {
    const int m = x % kModulePitch;
    return m < 0 ? m + kModulePitch : m;
}

struct FinishBase {
    Finish finish;
    int r, g, b;
};

// Input modules are natural dark anodising, the playback pair has a faint
// blue cast, the master module and the tab rail are a shade deeper.
constexpr FinishBase kFinishes[] = {
    {Finish::Inputs, 49, 51, 55},
    {Finish::Playback, 45, 49, 56},
    {Finish::Master, 40, 41, 45},
    {Finish::TabRail, 29, 30, 33},
};

// Any finish missing from the table falls back to the Inputs colour.
const FinishBase& baseOf(Finish finish) {
    for (const FinishBase& f : kFinishes)
        if (f.finish == finish) return f;
    return kFinishes[0];
}

// Smooth brightness drift along a brushing stroke: three value cells per
// module, interpolated, so the stroke never jumps and the module repeats.
double strokeDrift(int mx, int y) {
    // (cell + 1) % 3 makes the last cell blend into the first, so the drift repeats every module.
    // The smoothstep s eases each blend; t = 0.25 gives s = 0.15625 and t = 0.5 gives 0.5.
    constexpr int kCell = kModulePitch / 3;
    const int cell = mx / kCell;
    const double t = double(mx % kCell) / kCell;
    const double s = t * t * (3.0 - 2.0 * t);
    const double a = noise01(cell, y, 11);
    const double b = noise01((cell + 1) % 3, y, 11);
    return (a + (b - a) * s) - 0.5;
}

int clampByte(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

}  // namespace

// Hashes y with the seed, then mixes in x, and keeps the top 24 bits divided by 2^24, so the
// result lies in [0, 1). Each seed gives its own independent noise field.
double noise01(int x, int y, int seed) {
    uint32_t h = scramble(uint32_t(y) * 0x85EBCA77U ^ uint32_t(seed) * 0xC2B2AE3DU);
    h = scramble(uint32_t(x) * 0x9E3779B1U ^ h);
    return double(h >> 8) / 16777216.0;
}

QColor panelColour(int x, int y, Finish finish) {
    const FinishBase& base = baseOf(finish);
    const int mx = wrapModule(x);
    // Rows carry the brushing: each stroke a little lighter or darker, with
    // a slow drift along it and a fine grain on top. The light falls from
    // the top of the desk.
    const double stroke = (noise01(0, y, 7) - 0.5) * 6.0 + (noise01(0, y / 3, 9) - 0.5) * 3.0;
    // The stroke term uses only y, so a whole row shares one brushing value, and y / 3 adds a
    // coarser band every three rows. The light term is 7 at y = 0, 3.5 at y = 259, and 0 from y =
    // 518 down. Blue gets 1.05 times the offset.
    const double drift = strokeDrift(mx, y) * 5.0;
    const double grain = (noise01(mx, y, 3) - 0.5) * 3.0;
    const double light = (1.0 - std::min(y, 518) / 518.0) * 7.0;
    const double v = stroke + drift + grain + light;
    return QColor(clampByte(base.r + v), clampByte(base.g + v), clampByte(base.b + v * 1.05));
}

namespace {
// canvas, atDrawScale and fillPanel all read this value. Images already made keep the scale they
// were made with, so set the scale before drawing.
int theDrawScale = 1;
}  // namespace

int drawScale() { return theDrawScale; }
// Scales below 1 become 1.
void setDrawScale(int scale) { theDrawScale = std::max(1, scale); }

// The image is scale times larger in device pixels, with a device pixel ratio so that painters
// work in logical units. Its pixels start uninitialised, so callers must fill or paint all of
// them.
QImage canvas(int width, int height) {
    QImage image(width * theDrawScale, height * theDrawScale, QImage::Format_RGB32);
    image.setDevicePixelRatio(theDrawScale);
    return image;
}

// FastTransformation repeats each pixel into a scale-by-scale block, keeping pixel art sharp. At
// scale 1 the image is returned as it is.
QImage atDrawScale(const QImage& image) {
    if (theDrawScale == 1) return image;
    QImage scaled = image.scaled(image.width() * theDrawScale, image.height() * theDrawScale,
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(theDrawScale);
    return scaled;
}

// The panel's grain belongs to the logical pixel: every device pixel of
// one shows its colour.
void fillPanel(QImage& image, const QRect& area, QPoint origin, Finish finish) {
    // The scale is read from the image itself. The area is converted to device pixels and clipped
    // to the image. x / s maps each device pixel back to its logical one, so at scale 2 device
    // columns 0 and 1 both use origin.x().
    const int s = std::max(1, int(std::lround(image.devicePixelRatio())));
    const QRect r = QRect(area.topLeft() * s, area.size() * s).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            image.setPixel(x, y, panelColour(origin.x() + x / s, origin.y() + y / s, finish).rgb());
}

QImage panelImage(int width, int height, QPoint origin, Finish finish) {
    QImage image = canvas(width, height);
    // origin is the window position of the image's top-left corner, so the grain matches the
    // background behind it.
    fillPanel(image, QRect(0, 0, width, height), origin, finish);
    return image;
}

QFont legendFont(double pixelSize, bool bold, double letterSpacing) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // The size is rounded and kept at least 1. Letter spacing is set only when it is non-zero.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letterSpacing != 0.0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void drawLegend(QPainter& p, const QRectF& box, const QString& text, int alignment,
                const QFont& font, const QColor& colour) {
    // A translucent black copy is drawn one pixel lower first, as a shadow under the text. save
    // and restore keep the caller's pen and font.
    p.save();
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(box.translated(0, 1), alignment, text);
    p.setPen(colour);
    p.drawText(box, alignment, text);
    p.restore();
}

void drawWell(QPainter& p, const QRectF& rect, double radius, const QColor& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    // The stroke is dark at the top and light at the bottom, which makes the area look recessed.
    // It is inset by half a pixel so the 1-pixel line falls inside rect.
    QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
    edge.setColorAt(0.0, QColor(0, 0, 0, 190));
    edge.setColorAt(0.55, QColor(0, 0, 0, 60));
    edge.setColorAt(1.0, QColor(255, 255, 255, 46));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(edge), 1.0));
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void drawBezel(QPainter& p, const QRect& controlRect, int margin, double radius) {
    // The well is the control rect grown by margin on every side.
    const QRectF outer = QRectF(controlRect).adjusted(-margin, -margin, margin, margin);
    drawWell(p, outer, radius, palette::kWellDark);
}

void drawGrooveV(QPainter& p, int x, int y0, int y1) {
    p.save();
    // Antialiasing is off so the dark line and the light line beside it each cover whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0, 130));
    p.drawLine(x, y0, x, y1);
    p.setPen(QColor(255, 255, 255, 30));
    p.drawLine(x + 1, y0, x + 1, y1);
    p.restore();
}

void drawGrooveH(QPainter& p, int x0, int x1, int y) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0, 130));
    p.drawLine(x0, y, x1, y);
    p.setPen(QColor(255, 255, 255, 30));
    p.drawLine(x0, y + 1, x1, y + 1);
    p.restore();
}

// An image already in RGB32 is returned unchanged; any other format is converted, which drops
// alpha.
QImage opaque(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ? image
                                                   : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace art
