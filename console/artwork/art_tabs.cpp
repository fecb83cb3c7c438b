// The bus selector across the top of the desk: a row of machined keys, one
// per output bus pair, the selected one backlit with an LED bar under it.
// Each key leaves a recessed well at its right end for the small bus meter
// the console places there.
#include "console/controls/tabhit.h"
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {
namespace {

// Amber shared by the selected key's legend and its LED bar, so the two read as one light.
const QColor kLit(255, 176, 72);
// The key rectangle starts half a pixel below this row, so its one-pixel outline falls on pixel
// centres and stays crisp.
constexpr int kKeyTop = 2;
constexpr int kKeyBottom = 29;  // inclusive; the keys stay within the 31 clickable rows
// The LED bar takes three rows starting here. That puts it below the key and outside the clickable
// rows.
constexpr int kLedTop = 33;
constexpr int kLedHeight = 3;

// Label for one bus pair, built from the pair's group and its first channel. A pair whose first
// channel is 3 reads "<group> OUT 3-4".
QString tabText(const DeskModel& model, int tab) {
    const int first = pairFirstChannel(model, tab);
    return QStringLiteral("%1 OUT %2-%3")
        .arg(QString::fromLatin1(pairGroup(model, tab)))
        .arg(first)
        .arg(first + 1);
}

// The face gradient runs from top to bottom, and the selected key is lighter. A one-pixel black
// outline surrounds it, and a white highlight one row below the top is inset 3 px at each end.
void paintKey(QPainter& p, const QRectF& key, bool selected) {
    QLinearGradient face(key.topLeft(), key.bottomLeft());
    if (selected) {
        face.setColorAt(0.0, QColor(92, 90, 88));
        face.setColorAt(1.0, QColor(58, 56, 54));
    } else {
        face.setColorAt(0.0, QColor(66, 68, 72));
        face.setColorAt(1.0, QColor(36, 37, 40));
    }
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(key, 2.5, 2.5);
    p.setPen(QPen(QColor(255, 255, 255, selected ? 70 : 44), 1.0));
    p.drawLine(QPointF(key.left() + 3, key.top() + 1), QPointF(key.right() - 3, key.top() + 1));
    if (selected) {
        // Light from the legend spilling over the key face.
        QLinearGradient spill(key.topLeft(), key.topRight());
        // The spill is transparent at the left edge, peaks at 40% of the width and fades out again
        // by 80%, so the glow sits toward the legend.
        spill.setColorAt(0.0, QColor(255, 170, 60, 0));
        spill.setColorAt(0.4, QColor(255, 170, 60, 34));
        spill.setColorAt(0.8, QColor(255, 170, 60, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(spill);
        p.drawRoundedRect(key.adjusted(1, 1, -1, -1), 2, 2);
    }
}

void paintKeyLegend(QPainter& p, const QRectF& area, const QString& text, bool selected) {
    const QFont font = legendFont(9.5, true, 0.5);
    p.setFont(font);
    // The selected legend is first drawn twice in translucent orange, offset 0.6 px left and
    // right. The sharp amber text then goes over that as a glow.
    if (selected) {
        p.setPen(QColor(255, 150, 40, 80));
        p.drawText(area.translated(0.6, 0), Qt::AlignCenter, text);
        p.drawText(area.translated(-0.6, 0), Qt::AlignCenter, text);
        p.setPen(kLit);
    } else {
        p.setPen(QColor(170, 172, 176));
    }
    p.drawText(area, Qt::AlignCenter, text);
}

void paintLed(QPainter& p, double left, double right, bool lit) {
    const QRectF led(left, kLedTop, right - left, kLedHeight);
    p.setPen(Qt::NoPen);
    // A lit LED first gets a faint halo 2 px larger on every side, then the solid bar.
    if (lit) {
        p.setBrush(QColor(255, 150, 40, 60));
        p.drawRoundedRect(led.adjusted(-2, -2, 2, 2), 2, 2);
        p.setBrush(kLit);
    } else {
        p.setBrush(QColor(44, 30, 18));
    }
    p.drawRoundedRect(led, 1, 1);
}

void paintRail(QPainter& p, int width) {
    // The rail is filled from window origin (0, 0), so it matches the panel at the top of the desk
    // background.
    QImage rail = panelImage(width, kTabBarHeight, QPoint(0, 0), Finish::TabRail);
    p.drawImage(0, 0, rail);
    // The top rows covered by tab hits are painted near-black before any key is drawn on them.
    p.fillRect(QRect(0, 0, width, tabs::kTabRows), QColor(10, 10, 11));
    drawGrooveH(p, 0, width - 1, kTabBarHeight - 2);
}

}  // namespace

void paintTabBar(QPainter& p, const DeskModel& model, int selected, int width) {
    // Save and restore keep the antialiasing hints from leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paintRail(p, width);
    for (int tab = 0; tab < model.layout.tabCount; ++tab) {
        // The 1.5 px insets at both ends leave a dark gap between neighbouring keys.
        const double left = tabs::TabWidth(model.layout.tabCount) * tab + 1.5;
        const double right = tabs::TabRight(model.layout.tabCount, tab) - 1.5;
        const QRectF key(left, kKeyTop + 0.5, right - left, kKeyBottom - kKeyTop);
        const bool lit = (tab == selected);
        paintKey(p, key, lit);
        // tinyMeterLeft is indexed by tab, so it needs an entry for every tab up to tabCount.
        const int meterX = model.layout.tinyMeterLeft[tab];
        drawWell(p, QRectF(meterX - 1, kTinyMeterTop - 1, kTinyMeterWidth + 2, kTinyMeterHeight + 2), 1.0,
                 QColor(4, 4, 5));
        // The legend box runs from 4 px inside the key's left edge to 4 px short of the meter
        // well. The text is centred in the space left of the meter.
        paintKeyLegend(p, QRectF(left + 4, key.top(), meterX - left - 8, key.height()), tabText(model, tab), lit);
        paintLed(p, left + 10, right - 10, lit);
    }
    p.restore();
}

// Stacks one frame per tab top to bottom, and frame n shows tab n selected. With 5 tabs the image
// is 5 × kTabBarHeight rows high.
QImage drawTabStrip(const DeskModel& model) {
    const int width = model.layout.tabBarWidth;
    const int frames = model.layout.tabCount;
    QImage img = canvas(width, kTabBarHeight * frames);
    // The canvas is cleared to black first, so any pixel the frames do not paint is defined.
    img.fill(Qt::black);
    QPainter p(&img);
    for (int frame = 0; frame < frames; ++frame) {
        p.save();
        p.translate(0, frame * kTabBarHeight);
        // The translate and clip keep each frame's drawing, including halos, inside its own band.
        p.setClipRect(QRect(0, 0, width, kTabBarHeight));
        paintTabBar(p, model, frame, width);
        p.restore();
    }
    // The painter must end before the image is returned.
    p.end();
    return img;
}

}  // namespace art
