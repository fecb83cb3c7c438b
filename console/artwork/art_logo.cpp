// The maker's logo on the settings dialog's About page: the desk's mark
// (a coral disc sending out its beam) and the maker's name on a small
// brushed badge, as if cut from the desk's own front panel.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_panel.h"

#include <QPainter>
#include <QRadialGradient>

namespace art {

namespace {
constexpr int kWidth = 100;
constexpr int kHeight = 65;

void paintBadgeEdge(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    p.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
    p.setPen(QPen(QColor(255, 255, 255, 46), 1.0));
    p.drawLine(QPointF(1.5, 1.5), QPointF(kWidth - 2.5, 1.5));
    p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, kHeight - 2.5));
}

void paintMark(QPainter& p, QPointF c, double radius) {
    QRadialGradient disc(c - QPointF(radius * 0.3, radius * 0.3), radius * 1.2);
    disc.setColorAt(0.0, palette::kAccent.lighter(135));
    disc.setColorAt(1.0, palette::kAccent.darker(150));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, radius, radius);
    p.setBrush(Qt::NoBrush);
    for (int k = 1; k <= 2; ++k) {
        p.setPen(QPen(palette::kAccent, 1.5, Qt::SolidLine, Qt::RoundCap));
        const double r = radius + 3.5 * k;
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
}
}  // namespace

QImage drawMakerLogo() {
    QImage img = panelImage(kWidth, kHeight, QPoint(0, 0), Finish::Master);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paintBadgeEdge(p);
    paintMark(p, QPointF(16.5, 24.5), 6.5);
    drawLegend(p, QRectF(38, 10, 58, 28), QStringLiteral("VELK"), Qt::AlignLeft | Qt::AlignVCenter,
               legendFont(18.0, true, 1.5));
    drawGrooveH(p, 8, kWidth - 8, 45);
    drawLegend(p, QRectF(4, 48, kWidth - 8, 12), QStringLiteral("CORALBEAM"), Qt::AlignCenter,
               legendFont(8.5, true, 2.2), palette::kAccent);
    p.end();
    return opaque(img);
}

}  // namespace art
