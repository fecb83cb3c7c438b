// The programs' application icons, for the desktop's menus and task bars:
// a small piece of the desk's front panel with the program's own hardware
// on it, lit as on the desk. Mixquill shows fader caps with their coral
// index lines and a peak meter; Flintmend a flash chip taking a coral
// arrow, over one of its own blue progress bars.
//
// Everything is laid out on a 256-unit square and scaled; below 32 pixels a
// plainer layout keeps each element at least a pixel or two wide, since
// thin slots and segment gaps would only blur into the plate.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace art {
namespace {

constexpr double kUnits = 256.0;
const QRectF kPlate(12, 12, 232, 232);
constexpr double kPlateRadius = 44.0;
const QColor kBarBlue(40, 96, 255);  // the updater's progress bars

bool small(int size) { return size < 32; }

// The plate: brushed metal in the master section's finish, the light from
// the top, a dark rim and a bright upper edge so it reads on any desktop.
void paintPlate(QImage& img, int size) {
    const double scale = size / kUnits;
    QImage metal(size, size, QImage::Format_RGB32);
    // At small sizes the brushing would only add speckle: one stroke per
    // pixel row would be a stroke per 16 units.
    if (small(size)) {
        metal.fill(QColor(46, 47, 52));
    } else {
        const double step = kUnits / size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                metal.setPixel(x, y, panelColour(int(x * step), int(y * step), Finish::Master).rgb());
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scale, scale);
    QPainterPath plate;
    plate.addRoundedRect(kPlate, kPlateRadius, kPlateRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));  // a soft shadow under the plate
    p.drawPath(plate.translated(0, 5));
    p.setClipPath(plate);
    p.resetTransform();
    p.drawImage(0, 0, metal);
    p.scale(scale, scale);
    QLinearGradient light(kPlate.topLeft(), kPlate.bottomLeft());
    light.setColorAt(0.0, QColor(255, 255, 255, 34));
    light.setColorAt(0.5, QColor(255, 255, 255, 0));
    light.setColorAt(1.0, QColor(0, 0, 0, 60));
    p.setBrush(light);
    p.drawRect(kPlate);
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 220), std::max(2.0, 1.0 / scale)));
    p.drawPath(plate);
    p.setPen(QPen(QColor(255, 255, 255, 60), std::max(2.0, 1.0 / scale)));
    p.drawRoundedRect(kPlate.adjusted(4, 4, -4, -4), kPlateRadius - 4, kPlateRadius - 4);
}

// A lit element's glow spilling onto the plate.
void paintBloom(QPainter& p, const QRectF& source, const QColor& colour, double reach) {
    QRadialGradient bloom(source.center(), std::max(source.width(), source.height()) / 2 + reach);
    QColor c = colour;
    c.setAlpha(110);
    bloom.setColorAt(0.0, c);
    c.setAlpha(0);
    bloom.setColorAt(1.0, c);
    p.setPen(Qt::NoPen);
    p.setBrush(bloom);
    p.drawRect(source.adjusted(-reach, -reach, reach, reach));
}

// A fader: the slot, and the cap whose index line glows coral.
void paintFader(QPainter& p, double x, double slotWidth, QSizeF cap, double capY) {
    drawWell(p, QRectF(x - slotWidth / 2, 44, slotWidth, 168), slotWidth / 2, palette::kWellDark);
    const QRectF body(x - cap.width() / 2, capY - cap.height() / 2, cap.width(), cap.height());
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0.0, QColor(92, 95, 102));
    g.setColorAt(0.45, QColor(56, 58, 63));
    g.setColorAt(1.0, QColor(24, 25, 28));
    p.setPen(QPen(QColor(0, 0, 0), 2.0));
    p.setBrush(g);
    p.drawRoundedRect(body, 5, 5);
    const double line = std::max(4.0, cap.height() / 5);
    const QRectF index(body.left() + 3, capY - line / 2, body.width() - 6, line);
    paintBloom(p, index, palette::kAccent, 6);
    p.setBrush(palette::kAccent.lighter(115));
    p.setPen(Qt::NoPen);
    p.drawRect(index);
}

// A peak meter column in its well, lit from the bottom up to `level`
// (0 to 1): green, then yellow, red at the top, as the desk's meters.
void paintMeter(QPainter& p, QRectF well, int segments, double level) {
    drawWell(p, well, 4, palette::kWellDark);
    const QRectF inner = well.adjusted(5, 6, -5, -6);
    const double pitch = inner.height() / segments;
    const double gap = std::max(2.0, pitch * 0.3);
    const int lit = int(std::lround(level * segments));
    for (int i = 0; i < segments; ++i) {  // i = 0 is the bottom segment
        const double fromTop = double(segments - 1 - i) / segments;
        const QColor colour = fromTop < 0.15   ? QColor(255, 58, 44)
                              : fromTop < 0.4 ? QColor(250, 208, 40)
                                              : QColor(70, 235, 96);
        const QRectF led(inner.left(), inner.bottom() - (i + 1) * pitch + gap / 2, inner.width(),
                         pitch - gap);
        p.setPen(Qt::NoPen);
        p.setBrush(i < lit ? colour : colour.darker(520));
        p.drawRect(led);
    }
}

void paintMixquill(QPainter& p, int size) {
    if (small(size)) {
        paintFader(p, 74, 22, {64, 44}, 150);
        paintFader(p, 138, 22, {64, 44}, 96);
        paintMeter(p, QRectF(180, 44, 44, 168), 4, 0.75);
        return;
    }
    paintFader(p, 62, 12, {42, 26}, 152);
    paintFader(p, 112, 12, {42, 26}, 92);
    paintFader(p, 162, 12, {42, 26}, 124);
    paintMeter(p, QRectF(194, 44, 32, 168), 12, 0.75);
}

// A flash chip seen from above: the black body, tinned legs on both long
// sides and the pin-1 mark.
void paintChip(QPainter& p, const QRectF& body, int legsPerSide, bool mark) {
    const double pitch = body.height() / legsPerSide;
    const double legLength = std::max(14.0, body.width() * 0.16);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < legsPerSide; ++i) {
        const double y = body.top() + pitch * (i + 0.25);
        QLinearGradient tin(0, y, 0, y + pitch / 2);
        tin.setColorAt(0.0, QColor(228, 230, 234));
        tin.setColorAt(1.0, QColor(138, 142, 150));
        p.setBrush(tin);
        p.drawRect(QRectF(body.left() - legLength, y, legLength + 2, pitch / 2));
        p.drawRect(QRectF(body.right() - 2, y, legLength + 2, pitch / 2));
    }
    QLinearGradient resin(body.topLeft(), body.bottomLeft());
    resin.setColorAt(0.0, QColor(52, 53, 58));
    resin.setColorAt(1.0, QColor(14, 14, 16));
    p.setPen(QPen(QColor(0, 0, 0), 2.0));
    p.setBrush(resin);
    p.drawRoundedRect(body, 6, 6);
    if (mark) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 92, 98));
        p.drawEllipse(QPointF(body.left() + 14, body.top() + 14), 6, 6);
    }
}

// The coral arrow going into the chip: new firmware on its way into flash.
void paintArrow(QPainter& p, QPointF tip, double width, double height) {
    QPainterPath arrow;
    const double shaft = width * 0.38;
    const double head = height * 0.48;
    arrow.moveTo(tip);
    arrow.lineTo(tip.x() - width / 2, tip.y() - head);
    arrow.lineTo(tip.x() - shaft / 2, tip.y() - head);
    arrow.lineTo(tip.x() - shaft / 2, tip.y() - height);
    arrow.lineTo(tip.x() + shaft / 2, tip.y() - height);
    arrow.lineTo(tip.x() + shaft / 2, tip.y() - head);
    arrow.lineTo(tip.x() + width / 2, tip.y() - head);
    arrow.closeSubpath();
    paintBloom(p, arrow.boundingRect(), palette::kAccent, 14);
    QLinearGradient lit(tip.x(), tip.y() - height, tip.x(), tip.y());
    lit.setColorAt(0.0, palette::kAccent.lighter(135));
    lit.setColorAt(1.0, palette::kAccent);
    p.setPen(QPen(palette::kAccent.darker(160), 2.0));
    p.setBrush(lit);
    p.drawPath(arrow);
}

// One of the updater's progress bars, `done` of it filled.
void paintBar(QPainter& p, const QRectF& well, double done) {
    drawWell(p, well, 4, palette::kWellDark);
    const QRectF inner = well.adjusted(5, 5, -5, -5);
    const QRectF fill(inner.left(), inner.top(), inner.width() * done, inner.height());
    paintBloom(p, fill, kBarBlue, 4);
    QLinearGradient g(fill.topLeft(), fill.bottomLeft());
    g.setColorAt(0.0, kBarBlue.lighter(150));
    g.setColorAt(1.0, kBarBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(fill);
}

void paintFlintmend(QPainter& p, int size) {
    if (small(size)) {
        paintChip(p, QRectF(70, 52, 116, 104), 2, false);
        paintArrow(p, QPointF(128, 140), 84, 96);
        paintBar(p, QRectF(40, 180, 176, 40), 0.7);
        return;
    }
    paintChip(p, QRectF(76, 48, 104, 112), 4, true);
    paintArrow(p, QPointF(128, 142), 64, 96);
    paintBar(p, QRectF(44, 184, 168, 30), 0.7);
}

}  // namespace

QImage drawAppIcon(AppIcon icon, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    paintPlate(img, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / kUnits, size / kUnits);
    if (icon == AppIcon::Mixquill)
        paintMixquill(p, size);
    else
        paintFlintmend(p, size);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace art
