// LED bar meters. The console copies whole rows from the lit and the unlit
// bitmap, so both must share one row layout exactly: segments of two LED
// rows and one dark row from the top, the zones changing on segment edges.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_panel.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

struct Zone {
    int lastRow;  // inclusive
    QColor lit;
};

// Peak meter: red for the top 3.5 dB, yellow down to -12 dB, green below.
constexpr int kPeakRows = 192;
const Zone kPeakZones[] = {
    {20, QColor(255, 52, 40)},
    {71, QColor(255, 204, 44)},
    {190, QColor(64, 232, 82)},
};

// Tiny meter: rows 0 and 23 are the housing.
constexpr int kTinyRows = 24;
const Zone kTinyZones[] = {
    {0, QColor(0, 0, 0)},
    {3, QColor(255, 52, 40)},
    {8, QColor(255, 204, 44)},
    {22, QColor(64, 232, 82)},
};

const QColor kHousing(16, 16, 18);
const QColor kGap(9, 9, 10);

template <std::size_t N>
QColor zoneColour(const Zone (&zones)[N], int row) {
    for (const Zone& z : zones)
        if (row <= z.lastRow) return z.lit;
    return QColor(0, 0, 0);
}

// An unlit LED still shows its coloured lens faintly.
QColor unlit(const QColor& c) {
    return QColor(14 + c.red() * 16 / 100, 14 + c.green() * 16 / 100, 15 + c.blue() * 16 / 100);
}

// Brightness across the LED: a hot centre falling off to the edges, and
// the upper row of a segment catching a little more light than the lower.
QColor shade(const QColor& c, double across, double along) {
    const double f = 0.72 + 0.28 * std::cos(across * 1.35) + along;
    auto ch = [f](int v) { return std::clamp(int(v * f), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

void paintLedColumn(QImage& img, int x0, int width, int row, const QColor& base, double along) {
    for (int i = 0; i < width; ++i) {
        const double across = (i + 0.5) / width * 2.0 - 1.0;
        img.setPixel(x0 + i, row, shade(base, across, along).rgb());
    }
}

}  // namespace

int peakMeterRow(int db) {
    const int n = -db;
    if (n <= 0) return 0;
    if (n <= 12) return 6 * n;
    if (n <= 24) return 72 + 3 * (n - 12);
    if (n <= 31) return 110 + 3 * (n - 25);
    if (n <= 71) {
        const int pair = (n - 32) / 2;
        return pair < 5 ? 131 + 3 * pair : 147 + 3 * (pair - 5);
    }
    return 191;
}

namespace {

QImage peakMeter(bool lit) {
    QImage img(10, kPeakRows, QImage::Format_RGB32);
    img.fill(kHousing);
    for (int row = 0; row < kPeakRows - 1; ++row) {
        const int inSegment = row % 3;
        if (inSegment == 2) {
            paintLedColumn(img, 1, 8, row, kGap, 0.0);
            continue;
        }
        const QColor base = zoneColour(kPeakZones, row);
        paintLedColumn(img, 1, 8, row, lit ? base : unlit(base), inSegment == 0 ? 0.06 : -0.06);
    }
    // The last row is never lit: it is the meter's black floor.
    for (int x = 0; x < 10; ++x) img.setPixel(x, kPeakRows - 1, qRgb(0, 0, 0));
    return img;
}

QImage tinyMeter(bool lit) {
    QImage img(7, kTinyRows, QImage::Format_RGB32);
    img.fill(kHousing);
    for (int row = 1; row < kTinyRows - 1; ++row) {
        const QColor base = zoneColour(kTinyZones, row);
        paintLedColumn(img, 1, 5, row, lit ? base : unlit(base), (row % 2) ? 0.03 : -0.03);
    }
    for (int x = 0; x < 7; ++x) {
        img.setPixel(x, 0, qRgb(0, 0, 0));
        img.setPixel(x, kTinyRows - 1, qRgb(0, 0, 0));
    }
    return img;
}

}  // namespace

// The meters are pixel art, one LED row per pixel row: drawn at their own
// size and repeated to the draw scale.
QImage drawPeakMeter(bool lit) { return atDrawScale(peakMeter(lit)); }
QImage drawTinyMeter(bool lit) { return atDrawScale(tinyMeter(lit)); }

// The starting image of a tiny meter: the same as two unlit bars, so a
// meter that has never moved looks like one that fell to silence.
QImage drawTinyMeterBackground() {
    const QImage bar = tinyMeter(false);
    QImage img(14, kTinyRows, QImage::Format_RGB32);
    for (int y = 0; y < kTinyRows; ++y)
        for (int x = 0; x < 14; ++x) img.setPixel(x, y, bar.pixel(x % 7, y));
    return atDrawScale(img);
}

}  // namespace art
