// The desk itself: the brushed modules, their seams, the cut-outs the
// controls sit in, the scribble strips and readout windows behind the
// console's transparent labels, and the printed legends. Every cut-out is
// placed from the same control rectangles the console uses, so the
// controls drop into their holes.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace art {
namespace {

// The header over the playback and master modules, down to this row.
constexpr int kHeaderBottom = 145;
// Module seams sit nine pixels into each module, clear of every control.
constexpr int kSeamOffset = 9;
// The group headings run along a band across the input modules.
constexpr int kHeadingBand = 58;
// A gang pair's inner seam stops above its shared gang button.
constexpr int kPairSeamBottom = 484;

// Meter scale printed beside every peak meter.
constexpr int kMeterMarks[] = {0, -6, -12, -18, -24, -30, -40, -50, -60};

int pitch(const DeskModel& m) { return m.info.stripPitch; }
int deskWidth(const DeskModel& m) { return m.layout.clientWidth; }
int playbackSeam(const DeskModel& m) { return playbackLeft(m) + kSeamOffset; }
int masterSeam(const DeskModel& m) { return masterLeft(m) + kSeamOffset; }

// Works in desk coordinates. Left of the playback seam is the input finish; above kHeaderBottom or
// from the master seam rightwards is master, so the header over playback matches the master. A
// point right of the playback seam at y 100 gets Master; at y 300 it gets Playback.
Finish finishAt(const DeskModel& m, int x, int y) {
    if (x < playbackSeam(m)) return Finish::Inputs;
    if (y < kHeaderBottom || x >= masterSeam(m)) return Finish::Master;
    return Finish::Playback;
}

// Maps each device pixel to desk coordinates by integer division: at scale 2, pixel (301, 400)
// takes the finish and colour of desk point (150, 200). The tab bar's rows are skipped;
// drawBackground paints the tab bar after this.
void fillFinishes(QImage& img, const DeskModel& m) {
    const int s = drawScale();
    for (int y = kTabBarHeight * s; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, panelColour(x / s, y / s, finishAt(m, x / s, y / s)).rgb());
}

void paintSeams(QPainter& p, const DeskModel& m) {
    const int bottom = kClientHeight - 1;
    // Seam i parts strips i-1 and i. Odd i is a gang pair's inner seam (strips 0 and 1 at i=1);
    // even i parts two pairs and runs to the foot.
    for (int i = 1; i < m.info.inputStripCount; ++i) {
        const int x = i * pitch(m) + kSeamOffset;
        drawGrooveV(p, x, kHeadingBand + 2, (i % 2) ? kPairSeamBottom : bottom);
    }
    // The heading groove spans only the input modules, ending at the playback seam.
    drawGrooveH(p, 0, playbackSeam(m) - 1, kHeadingBand);
    drawGrooveV(p, playbackSeam(m), kTabBarHeight, bottom);
    // The inner seams of playback and master start 36 rows under the header.
    drawGrooveV(p, playbackSeam(m) + pitch(m), kHeaderBottom + 36, kPairSeamBottom);
    drawGrooveV(p, masterSeam(m), kHeaderBottom, bottom);
    drawGrooveV(p, masterSeam(m) + pitch(m), kHeaderBottom + 36, kPairSeamBottom);
    // Header underline, from just right of the playback seam to the right edge.
    drawGrooveH(p, playbackSeam(m) + 2, deskWidth(m) - 1, kHeaderBottom - 1);
    drawGrooveH(p, 0, deskWidth(m) - 1, kClientHeight - 7);
}

// A heading with rules to either side, spanning a group of strips.
void paintGroupHeading(QPainter& p, int left, int right, const QString& text) {
    const QFont font = legendFont(8.5, true, 1.4);
    const QFontMetricsF fm(font);
    // The rules stop six pixels short of the measured text on each side and end in four-pixel
    // ticks pointing down, at the same six-pixel inset from the group's edges.
    const double textWidth = fm.horizontalAdvance(text);
    const double mid = (left + right) / 2.0;
    const double y = 51.5;
    p.save();
    p.setPen(QPen(palette::kLegendDim, 1.0));
    p.drawLine(QPointF(left + 6, y), QPointF(mid - textWidth / 2 - 6, y));
    p.drawLine(QPointF(mid + textWidth / 2 + 6, y), QPointF(right - 6, y));
    p.drawLine(QPointF(left + 6, y), QPointF(left + 6, y + 4));
    p.drawLine(QPointF(right - 6, y), QPointF(right - 6, y + 4));
    p.restore();
    drawLegend(p, QRectF(mid - textWidth / 2 - 4, 45, textWidth + 8, 13), text, Qt::AlignCenter, font,
               palette::kLegendDim);
}

void paintScribble(QPainter& p, const QRect& label, int topMargin, int bottomMargin) {
    // Grows the label two pixels sideways and by the given margins vertically.
    const QRect box = label.adjusted(-2, -topMargin, 2, bottomMargin);
    drawWell(p, box, 2.0, palette::kScribble);
    // Paper grain and a shadow under the lip of the cut-out.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Antialiasing is off so each speck is one whole pixel; specks fall only where noise01 with
    // seed 41 exceeds 0.86, two pixels in from the well's edges.
    for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
        for (int x = box.left() + 2; x < box.right() - 1; ++x) {
            const double n = noise01(x, y, 41);
            if (n > 0.86) p.fillRect(QRect(x, y, 1, 1), QColor(120, 110, 90, 22));
        }
    p.fillRect(QRect(box.left() + 2, box.top() + 1, box.width() - 4, 1), QColor(0, 0, 0, 50));
    p.restore();
}

void paintLcd(QPainter& p, const QRect& readout, int dx) {
    // dx widens the window sideways only: 2 for the pan readout, 10 for fader readouts; vertically
    // it always grows by 2.
    const QRectF box = QRectF(readout).adjusted(-dx, -2, dx, 2);
    drawWell(p, box, 2.0, palette::kLcd);
    // The glare fades from alpha 40 at the top edge to nothing at the middle, leaving the lower
    // half of the window plain.
    QLinearGradient glare(box.topLeft(), box.bottomLeft());
    glare.setColorAt(0.0, QColor(255, 255, 255, 40));
    glare.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(glare);
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 1.5, 1.5);
    p.restore();
}

void paintMeterSlot(QPainter& p, const QRect& meter) {
    drawBezel(p, meter, 1, 1.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int db : kMeterMarks) {
        // Rows come from peakMeterRow, so the ticks match the meter's scale; the 0 dB tick is
        // accent-coloured and one pixel longer.
        const int y = meter.top() + peakMeterRow(db);
        const bool unity = (db == 0);
        p.setPen(unity ? palette::kAccent : palette::kLegendDim);
        p.drawLine(meter.right() + 3, y, meter.right() + (unity ? 6 : 5), y);
    }
    p.restore();
}

void paintChannelHeading(QPainter& p, int centre, const QString& text) {
    drawLegend(p, QRectF(centre - 26, 61, 52, 16), text, Qt::AlignCenter, legendFont(11.0, true, 0.8));
}

void paintInputStrip(QPainter& p, const DeskModel& m, int strip) {
    const InputStripBoxes b = inputStripBoxes(m);
    const int x = strip * pitch(m);
    const int centre = x + b.label.left + b.label.width / 2;
    const int analog = m.info.analogInputs;
    // Digital strips are numbered from 1 again: with 8 analog inputs, strip 3 reads IN 4 and strip
    // 8 reads IN 1.
    const int number = strip >= analog ? strip - analog + 1 : strip + 1;
    paintChannelHeading(p, centre, QStringLiteral("IN %1").arg(number));
    paintScribble(p, b.label.at(x), 2, 2);
    drawLegend(p, QRectF(centre - 20, 119, 40, 11), QStringLiteral("PAN"), Qt::AlignCenter,
               legendFont(7.5, true, 1.2), palette::kLegendDim);
    paintLcd(p, b.panReadout.at(x), 2);
    drawBezel(p, b.solo.at(x), 1, 2.0);
    drawBezel(p, b.mute.at(x), 1, 2.0);
    paintMeterSlot(p, b.meter.at(x));
    drawBezel(p, b.fader.at(x), 1, 1.0);
    paintLcd(p, b.faderReadout.at(x), 10);
    // Only the first strip of each pair, the even one, carries the pair's gang button, and only on
    // desks that have gang buttons.
    if (strip % 2 == 0 && m.info.HasGangButtons()) drawBezel(p, b.gang.at(x), 1, 2.0);
}

void paintInputHeadings(QPainter& p, const DeskModel& m) {
    // The analog group ends at the seam after its last strip, where the digital group starts; no
    // digital heading when every strip is analog.
    const int analogRight = m.info.analogInputs * pitch(m) + kSeamOffset;
    paintGroupHeading(p, kSeamOffset, analogRight, QStringLiteral("ANALOG INPUTS"));
    if (m.info.inputStripCount > m.info.analogInputs)
        paintGroupHeading(p, analogRight, m.info.inputStripCount * pitch(m) + kSeamOffset,
                          QStringLiteral("DIGITAL INPUTS"));
}

void paintPlayback(QPainter& p, const DeskModel& m) {
    const PlaybackStripBoxes b = playbackStripBoxes(m);
    // Two playback strips; as with the inputs, only the first gets the gang bezel. The caption and
    // three command buttons are drawn once.
    for (int j = 0; j < 2; ++j) {
        const int x = playbackLeft(m) + j * pitch(m);
        paintScribble(p, b.label.at(x), 1, 1);
        drawBezel(p, b.mute.at(x), 1, 2.0);
        drawBezel(p, b.fader.at(x), 1, 1.0);
        paintLcd(p, b.faderReadout.at(x), 10);
        if (j == 0 && m.info.HasGangButtons()) drawBezel(p, b.gang.at(x), 1, 2.0);
    }
    drawBezel(p, QRect(m.layout.pipeLabelLeft, kCaptionTop, kCaptionWidth, kCaptionHeight), 1, 2.0);
    for (int k = 0; k < 3; ++k) drawBezel(p, commandButton(m, k), 1, 3.0);
}

void paintMaster(QPainter& p, const DeskModel& m) {
    const MasterBoxes b = masterBoxes(m);
    const int x = masterLeft(m);
    // Each master side gets its own label, mute, meter, fader and readout, placed from the same
    // module left; one gang button serves both.
    for (int side = 0; side < 2; ++side) {
        paintScribble(p, b.label[side].at(x), 1, 1);
        drawBezel(p, b.mute[side].at(x), 1, 2.0);
        paintMeterSlot(p, b.meter[side].at(x));
        drawBezel(p, b.fader[side].at(x), 1, 1.0);
        paintLcd(p, b.faderReadout[side].at(x), 10);
    }
    if (m.info.HasGangButtons()) drawBezel(p, b.gang.at(x), 1, 2.0);
    drawBezel(p, QRect(m.layout.busLabelLeft, kCaptionTop, kCaptionWidth, kCaptionHeight), 1, 2.0);
}

void paintLamps(QPainter& p, const DeskModel& m) {
    const char* legends[3] = {"SOLO", "MIDI IN", "MIDI OUT"};
    const QFont font = legendFont(8.5, true, 1.0);
    for (int k = 0; k < 3; ++k) {
        // Each legend starts 16 pixels right of the lamp column, on that lamp's row, and may run
        // to 2 pixels short of the right edge.
        const int lampX = m.layout.lampLeft;
        drawLegend(p, QRectF(lampX + 16, kLampTops[k] - 2, deskWidth(m) - lampX - 18, 14),
                   QString::fromLatin1(legends[k]), Qt::AlignLeft | Qt::AlignVCenter, font);
    }
}

// The maker's mark: a coral disc with the beam leaving it, the name, and
// the model under it.
void paintMark(QPainter& p, const DeskModel& m) {
    const double left = m.layout.lampLeft;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(left + 7.5, 59.5);
    // The gradient's centre sits up and left of the disc's, lighting its upper-left edge. The
    // arcs, radii 9.2 and 12.4, span -40 to +40 degrees about three o'clock, Qt counting
    // sixteenths of a degree.
    QRadialGradient disc(c - QPointF(1.5, 1.5), 7.0);
    disc.setColorAt(0.0, palette::kAccent.lighter(130));
    disc.setColorAt(1.0, palette::kAccent.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, 6.0, 6.0);
    p.setPen(QPen(palette::kAccent, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int k = 1; k <= 2; ++k) {
        const double r = 6.0 + 3.2 * k;
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
    }
    p.restore();
    drawLegend(p, QRectF(left + 22, 47, deskWidth(m) - left - 26, 17), QStringLiteral("VELK"),
               Qt::AlignLeft | Qt::AlignVCenter, legendFont(16.0, true, 4.0));
    drawLegend(p, QRectF(left + 23, 63, deskWidth(m) - left - 26, 10), markModel(m),
               Qt::AlignLeft | Qt::AlignVCenter, legendFont(7.5, true, 1.6), palette::kAccent);
}

// Heads of the screws that hold each module, at the foot of the desk.
void paintScrews(QPainter& p, const DeskModel& m) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Screw i sits 27.5 pixels right of seam i. The loop stops at the first head within 6 pixels
    // of the right edge: with pitch 60 and width 500, count is 8 and screw 8 at x 516.5 ends it.
    const int count = (deskWidth(m) - kSeamOffset) / pitch(m);
    for (int i = 0; i <= count; ++i) {
        const QPointF c(i * pitch(m) + kSeamOffset + 27.5, kClientHeight - 3.0);
        if (c.x() > deskWidth(m) - 6) break;
        QRadialGradient head(c - QPointF(0.7, 0.7), 2.4);
        head.setColorAt(0.0, QColor(150, 152, 156));
        head.setColorAt(1.0, QColor(54, 55, 58));
        p.setPen(QPen(QColor(0, 0, 0, 170), 0.7));
        p.setBrush(head);
        p.drawEllipse(c, 2.1, 2.1);
        p.setPen(QPen(QColor(20, 20, 22), 0.9));
        p.drawLine(c + QPointF(-1.3, 0.4), c + QPointF(1.3, -0.4));
    }
    p.restore();
}

}  // namespace

// The finishes are written pixel by pixel before a painter is opened, and each later step draws
// over the earlier ones. The painter is ended before the image is returned.
QImage drawBackground(const DeskModel& m) {
    QImage img = canvas(deskWidth(m), kClientHeight);
    fillFinishes(img, m);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    paintTabBar(p, m, 0, deskWidth(m));
    paintSeams(p, m);
    paintInputHeadings(p, m);
    for (int i = 0; i < m.info.inputStripCount; ++i) paintInputStrip(p, m, i);
    paintPlayback(p, m);
    paintMaster(p, m);
    paintLamps(p, m);
    paintMark(p, m);
    paintScrews(p, m);
    p.end();
    return img;
}

}  // namespace art
