// The fader: a black scale plate with the slot and the dB scale, and the
// cap that slides over it. The scale is printed where the cap's index line
// stands for each gain, using the fader's own travel law (the top 20 dB
// take 500/900 of the travel), so what the plate says is what the readout
// shows.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace art {
namespace {

// The track is the fader control itself: the record's fader rectangle.
int trackWidth() { return sharedControls().fader.width; }
int trackHeight() { return sharedControls().fader.height; }
constexpr int kThumbHeight = 20;
constexpr int kIndexRow = 10;  // the cap's index line
// The thumb travels the control's height less its own.
int travel() { return trackHeight() - kThumbHeight; }
const QRgb kThumbKey = qRgb(0, 5, 252);

struct ScaleMark {
    double db;
    const char* text;  // nullptr: a minor tick
};

const ScaleMark kMarks[] = {
    {0, "0"},    {-5, "5"},     {-10, "10"},   {-15, nullptr},
    {-20, "20"}, {-30, "30"},   {-40, "40"},   {-50, nullptr},
    {-60, "60"}, {-std::numeric_limits<double>::infinity(), "\u221e"},
};

void paintPlate(QPainter& p) {
    QImage plate(trackWidth(), trackHeight(), QImage::Format_RGB32);
    for (int y = 0; y < trackHeight(); ++y)
        for (int x = 0; x < trackWidth(); ++x) {
            const int v = 22 + int((noise01(x, y / 5, 21) - 0.5) * 4.0) + int((noise01(x, y, 22) - 0.5) * 2.0);
            plate.setPixel(x, y, qRgb(v, v + 1, v + 3));
        }
    p.drawImage(0, 0, plate);
}

void paintSlot(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const int top = kIndexRow - 4, bottom = travel() + kIndexRow + 4;
    p.fillRect(QRect(11, top, 4, bottom - top + 1), QColor(2, 2, 3));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(10, top, 10, bottom);
    p.setPen(QColor(58, 60, 64));
    p.drawLine(15, top, 15, bottom);
    p.drawLine(11, bottom + 1, 14, bottom + 1);
}

void paintScale(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = legendFont(7.0, true);
    for (const ScaleMark& m : kMarks) {
        const int row = faderScaleRow(m.db);
        const bool unity = (m.db == 0);
        const QColor ink = unity ? palette::kAccent : palette::kLegend;
        p.setPen(ink);
        p.drawLine(17, row, m.text ? 23 : 19, row);
        if (m.text) {
            const bool infinity = std::isinf(m.db);
            p.setFont(infinity ? legendFont(10.0, false) : font);
            p.drawText(QRectF(0, row - 5, 9.5, 10), Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromUtf8(m.text));
        }
    }
}

// The cap's outline, without antialiasing: everything outside it is the
// transparent key, so no blended pixel can tint the track blue.
bool insideCap(int x, int y) {
    if (x < 1 || x > trackWidth() - 2) return false;
    const bool cornerRow = (y == 0 || y == kThumbHeight - 1);
    const bool cornerCol = (x == 1 || x == trackWidth() - 2);
    return !(cornerRow && cornerCol);
}

void paintCap(QImage& img) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Body: a moulded black cap with a satin metal face, ridged above and
    // below the index line for the fingertip.
    QLinearGradient body(0, 0, 0, kThumbHeight);
    body.setColorAt(0.0, QColor(120, 122, 128));
    body.setColorAt(0.45, QColor(62, 64, 68));
    body.setColorAt(0.55, QColor(56, 58, 62));
    body.setColorAt(1.0, QColor(26, 27, 29));
    p.fillRect(QRect(1, 0, trackWidth() - 2, kThumbHeight), body);
    // The hard lines are filled logical pixels, not pen strokes: they land
    // on the same pixels at every draw scale.
    const int right = trackWidth() - 3;
    auto row = [&p](int x0, int x1, int y, const QColor& c) { p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c); };
    auto column = [&p](int x, int y0, int y1, const QColor& c) { p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c); };
    for (int y : {2, 4, 6, 8}) {
        row(2, right, y, QColor(255, 255, 255, 40));
        row(2, right, y + 1, QColor(0, 0, 0, 70));
    }
    for (int y : {12, 14, 16}) {
        row(2, right, y, QColor(255, 255, 255, 26));
        row(2, right, y + 1, QColor(0, 0, 0, 80));
    }
    row(1, trackWidth() - 2, kIndexRow - 1, QColor(0, 0, 0, 150));
    row(1, trackWidth() - 2, kIndexRow + 1, QColor(0, 0, 0, 150));
    row(1, trackWidth() - 2, kIndexRow, QColor(246, 246, 240));
    // Side edges catch the light on the left, fall into shade on the right.
    column(1, 1, kThumbHeight - 2, QColor(255, 255, 255, 60));
    column(trackWidth() - 2, 1, kThumbHeight - 2, QColor(0, 0, 0, 110));
    p.end();
}

}  // namespace

int faderScaleRow(double db) {
    double v = 1000.0 * std::pow(2.0, db / 20.0);
    if (!(v >= 100.0)) v = 100.0;
    const int position = int((1.0 - (v - 100.0) / 900.0) * travel());
    return position + kIndexRow;
}

QImage drawFaderTrack() {
    QImage img = canvas(trackWidth(), trackHeight());
    QPainter p(&img);
    paintPlate(p);
    paintSlot(p);
    paintScale(p);
    p.end();
    return img;
}

QImage drawFaderThumb() {
    QImage img = canvas(trackWidth(), kThumbHeight);
    img.fill(QColor(40, 40, 42));
    paintCap(img);
    // The key goes in last and hard-edged, by logical pixel.
    const int s = drawScale();
    for (int y = 0; y < kThumbHeight * s; ++y)
        for (int x = 0; x < trackWidth() * s; ++x)
            if (!insideCap(x / s, y / s)) img.setPixel(x, y, kThumbKey);
    return img;
}

}  // namespace art
