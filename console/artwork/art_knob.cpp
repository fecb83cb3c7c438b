// The pan knob: 39 frames of a machined aluminium cap on a knurled skirt,
// turning clockwise through 285 degrees from lower left to lower right.
// The light stays put while the knob turns, so only the pointer and the
// knurling move from frame to frame.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace art {
namespace {

// Each frame is the size of the knob control (square).
int knobSize() { return sharedControls().panKnob.width; }
constexpr int kFrames = 39;
constexpr double kArcStart = 37.5;  // degrees clockwise from straight down
constexpr double kArcSpan = 285.0;
constexpr double kPi = 3.14159265358979323846;
const QPointF kCentre(21.0, 21.0);

// Screen direction for an angle measured clockwise from straight down.
QPointF direction(double degrees) {
    const double r = degrees * kPi / 180.0;
    return QPointF(-std::sin(r), std::cos(r));
}

double frameAngle(int frame) { return kArcStart + kArcSpan * frame / (kFrames - 1); }

void paintScale(QPainter& p) {
    for (int k = 0; k <= 10; ++k) {
        const double a = kArcStart + kArcSpan * k / 10.0;
        const QPointF d = direction(a);
        const bool centre = (k == 5);
        const double inner = centre ? 16.6 : 17.4;
        p.setPen(QPen(centre ? palette::kLegend : palette::kLegendDim, centre ? 1.4 : 1.0,
                      Qt::SolidLine, Qt::FlatCap));
        p.drawLine(kCentre + d * inner, kCentre + d * 20.2);
    }
    const QFont font = legendFont(7.0, true);
    drawLegend(p, QRectF(0, 33, 9, 9), QStringLiteral("L"), Qt::AlignCenter, font, palette::kLegendDim);
    drawLegend(p, QRectF(33, 33, 9, 9), QStringLiteral("R"), Qt::AlignCenter, font, palette::kLegendDim);
}

void paintShadow(QPainter& p) {
    QRadialGradient shadow(kCentre + QPointF(1.2, 2.2), 17.5);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 170));
    shadow.setColorAt(0.78, QColor(0, 0, 0, 120));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(kCentre + QPointF(1.2, 2.2), 17.5, 17.5);
}

void paintSkirt(QPainter& p, double angle) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 25, 27));
    p.drawEllipse(kCentre, 15.2, 15.2);
    // Knurling: fine ridges that turn with the knob.
    for (int i = 0; i < 36; ++i) {
        const QPointF d = direction(angle + i * 10.0);
        const double lightness = 0.5 + 0.5 * (-d.y() * 0.6 - d.x() * 0.4);
        p.setPen(QPen(QColor::fromRgbF(0.16 + 0.26 * lightness, 0.16 + 0.26 * lightness,
                                       0.17 + 0.27 * lightness),
                      1.0));
        p.drawLine(kCentre + d * 12.6, kCentre + d * 14.8);
    }
    p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(kCentre, 15.2, 15.2);
}

void paintCap(QPainter& p) {
    // Spun aluminium: a conical sheen with the light from the upper left.
    QConicalGradient sheen(kCentre, 135.0);
    const double stops[][2] = {{0.0, 236}, {0.12, 150}, {0.25, 205}, {0.38, 120}, {0.5, 222},
                               {0.62, 132}, {0.75, 196}, {0.88, 118}, {1.0, 236}};
    for (const auto& s : stops) sheen.setColorAt(s[0], QColor(int(s[1]), int(s[1]) + 2, int(s[1]) + 5));
    p.setPen(QPen(QColor(30, 30, 32), 0.9));
    p.setBrush(sheen);
    p.drawEllipse(kCentre, 11.4, 11.4);

    QRadialGradient falloff(kCentre + QPointF(-3.0, -3.5), 14.0);
    falloff.setColorAt(0.0, QColor(255, 255, 255, 40));
    falloff.setColorAt(0.6, QColor(0, 0, 0, 0));
    falloff.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(falloff);
    p.drawEllipse(kCentre, 11.4, 11.4);

    // Chamfer: a bright rim where the face meets the side.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 70), 0.8));
    p.drawArc(QRectF(kCentre.x() - 10.6, kCentre.y() - 10.6, 21.2, 21.2), 40 * 16, 140 * 16);
}

void paintPointer(QPainter& p, double angle) {
    const QPointF d = direction(angle);
    const QPointF from = kCentre + d * 3.5;
    const QPointF to = kCentre + d * 14.6;
    p.setPen(QPen(QColor(0, 0, 0, 170), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    p.setPen(QPen(QColor(250, 250, 246), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
}

void paintFrame(QImage& strip, int frame) {
    // Both desks put the knob at the same place within an input strip.
    const Box knob = inputStripBoxes(cb8Desk()).knob;
    const QImage panel = panelImage(knobSize(), knobSize(), QPoint(knob.left, knob.top), Finish::Inputs);
    QPainter p(&strip);
    p.translate(0, frame * knobSize());
    p.drawImage(0, 0, panel);
    p.setClipRect(QRect(0, 0, knobSize(), knobSize()));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double angle = frameAngle(frame);
    paintScale(p);
    paintShadow(p);
    paintSkirt(p, angle);
    paintCap(p);
    paintPointer(p, angle);
}

}  // namespace

QImage drawKnobStrip() {
    QImage strip = canvas(knobSize(), knobSize() * kFrames);
    strip.fill(Qt::black);
    for (int f = 0; f < kFrames; ++f) paintFrame(strip, f);
    return strip;
}

}  // namespace art
