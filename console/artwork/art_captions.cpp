// Pair captions over the playback strips and the master section: a small
// amber display window that names the bus pair shown, one 105 x 31 frame
// per pair.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {
namespace {

const QColor kGlass(12, 10, 8);
const QColor kDisplay(255, 178, 74);
const QColor kDisplayDim(196, 118, 52);

void paintWindow(QPainter& p) {
    const QRectF r(0, 0, kCaptionWidth, kCaptionHeight);
    p.fillRect(r, QColor(6, 6, 7));
    QLinearGradient glass(0, 1, 0, kCaptionHeight - 1);
    glass.setColorAt(0.0, QColor(28, 24, 20));
    glass.setColorAt(0.5, kGlass);
    glass.setColorAt(1.0, QColor(16, 13, 10));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(glass);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2.0, 2.0);
    // A faint reflection across the top of the glass.
    p.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
    p.drawLine(QPointF(4, 3.5), QPointF(kCaptionWidth - 4, 3.5));
}

void paintCaption(QPainter& p, const QString& group, const QString& pair) {
    paintWindow(p);
    QFont small = legendFont(7.5, true, 1.6);
    p.setFont(small);
    p.setPen(kDisplayDim);
    p.drawText(QRectF(0, 3, kCaptionWidth, 10), Qt::AlignCenter, group);
    QFont big = legendFont(11.0, true, 0.4);
    // The glow of the segments, then the segments themselves.
    p.setFont(big);
    p.setPen(QColor(255, 140, 40, 70));
    p.drawText(QRectF(0.6, 13.6, kCaptionWidth, 14), Qt::AlignCenter, pair);
    p.drawText(QRectF(-0.6, 13.4, kCaptionWidth, 14), Qt::AlignCenter, pair);
    p.setPen(kDisplay);
    p.drawText(QRectF(0, 13.5, kCaptionWidth, 14), Qt::AlignCenter, pair);
}

QImage drawCaptions(const DeskModel& model, const char* channelWord) {
    const int frames = model.layout.tabCount;  // one frame per bus pair
    QImage img = canvas(kCaptionWidth, kCaptionHeight * frames);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (int pair = 0; pair < frames; ++pair) {
        const int first = pairFirstChannel(model, pair);
        const QString text = QStringLiteral("%1 %2 | %1 %3")
                                 .arg(QString::fromLatin1(channelWord))
                                 .arg(first)
                                 .arg(first + 1);
        p.save();
        p.translate(0, pair * kCaptionHeight);
        p.setClipRect(QRect(0, 0, kCaptionWidth, kCaptionHeight));
        paintCaption(p, QString::fromLatin1(pairGroup(model, pair)), text);
        p.restore();
    }
    p.end();
    return img;
}

}  // namespace

QImage drawPipeCaptions(const DeskModel& model) { return drawCaptions(model, "PLAY"); }
QImage drawBusCaptions(const DeskModel& model) { return drawCaptions(model, "OUT"); }

}  // namespace art
