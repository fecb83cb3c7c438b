// The 10 x 10 status lamps the console draws straight onto the window: a
// small LED in a black bezel, its corners carrying the master panel so the
// lamp sits in the metal without a visible square.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QPainter>
#include <QRadialGradient>

namespace art {
namespace {

QImage drawLamp(const QColor& colour, bool lit, int windowTop) {
    // Both desks put the lamp column at the same place within a module.
    const QPoint origin(cb8Desk().layout.lampLeft, windowTop);
    QImage img = panelImage(kLampSize, kLampSize, origin, Finish::Master);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(5.0, 5.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(6, 6, 7));
    p.drawEllipse(c, 4.9, 4.9);

    QRadialGradient lens(c + QPointF(-0.8, -0.9), 4.2);
    if (lit) {
        lens.setColorAt(0.0, QColor(255, 255, 236));
        lens.setColorAt(0.35, colour.lighter(125));
        lens.setColorAt(1.0, colour.darker(130));
    } else {
        lens.setColorAt(0.0, colour.darker(330));
        lens.setColorAt(1.0, colour.darker(700));
    }
    p.setBrush(lens);
    p.drawEllipse(c, 3.7, 3.7);

    // The dome's reflection, brighter when the LED behind it glows.
    p.setBrush(QColor(255, 255, 255, lit ? 150 : 55));
    p.drawEllipse(QPointF(3.9, 3.8), 1.0, 0.8);
    p.end();
    return img;
}

const QColor kMidiGreen(70, 235, 96);
const QColor kSoloRed(255, 58, 44);

}  // namespace

QImage drawMidiLamp(bool lit) { return drawLamp(kMidiGreen, lit, kLampTops[1]); }
QImage drawSoloLamp(bool lit) { return drawLamp(kSoloRed, lit, kLampTops[0]); }

}  // namespace art
