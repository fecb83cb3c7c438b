// Three-frame button strips: released, disabled, and engaged or pressed.
// Strip buttons are backlit caps that glow in their colour when engaged;
// the panel buttons are momentary keys that sink when pressed.
#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"
#include "console/artwork/art_panel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace art {
namespace {

// Each value is also the frame's row in the strip. drawStrip draws frame f starting at y = int(f)
// * height, so Released is the top frame, Disabled the middle and Engaged the bottom one;
// reordering the values reorders the strip.
enum class Frame { Released = 0, Disabled = 1, Engaged = 2 };

// An invalid lit colour is what makes paintFrame draw a momentary key that sinks instead of a
// backlit cap.
struct ButtonStyle {
    const char* text;
    int width;
    int height;
    double textSize;
    QColor lit;        // cap colour when engaged; invalid for momentary keys
    QColor litText;
};

// The cap sits 1.5 in from each edge, so the hole shows as a dark rim. For example, a 40 x 20
// button gets a 37 x 17 cap at (1.5, 1.5).
QRectF capRect(const ButtonStyle& s) { return QRectF(1.5, 1.5, s.width - 3.0, s.height - 3.0); }

// The near-black hole fills the whole frame first, so the rim and the cap's rounded corners show
// it rather than the strip's plain black fill.
void paintHole(QPainter& p, const ButtonStyle& s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 8, 9));
    p.drawRect(QRectF(0, 0, s.width, s.height));
}

// top and bottom are grey levels at the cap's two ends, with blue raised slightly for a cool tint.
// sunk moves the cap half a pixel down and leaves out the white highlight line; the pressed frame
// also passes top 40 below bottom 56, so its shading runs the other way.
void paintDarkCap(QPainter& p, const ButtonStyle& s, int top, int bottom, bool sunk) {
    const QRectF cap = capRect(s).translated(0, sunk ? 0.5 : 0.0);
    QLinearGradient g(cap.topLeft(), cap.bottomLeft());
    g.setColorAt(0.0, QColor(top, top + 2, top + 5));
    g.setColorAt(1.0, QColor(bottom, bottom + 1, bottom + 3));
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(cap, 2.5, 2.5);
    if (!sunk) {
        p.setPen(QPen(QColor(255, 255, 255, 46), 1.0));
        p.drawLine(QPointF(cap.left() + 2.5, cap.top() + 1.0), QPointF(cap.right() - 2.5, cap.top() + 1.0));
    }
}

// The cap is built in three layers: a bloom over the whole frame, the graded coloured cap, then a
// pale hot spot. The bloom radius is 0.62 of the width, so a 40-wide button gets 24.8, which
// reaches past the cap's 18.5 half-width onto the surround.
void paintLitCap(QPainter& p, const ButtonStyle& s) {
    const QRectF cap = capRect(s);
    // Bloom: the light leaks past the cap onto the dark surround.
    QRadialGradient bloom(cap.center(), s.width * 0.62);
    // The glow keeps the lit hue and only fades its alpha, from 120 at the centre to 0 at the rim.
    QColor glow = s.lit;
    glow.setAlpha(120);
    bloom.setColorAt(0.0, glow);
    glow.setAlpha(0);
    bloom.setColorAt(1.0, glow);
    p.setPen(Qt::NoPen);
    p.setBrush(bloom);
    p.drawRect(QRectF(0, 0, s.width, s.height));

    QLinearGradient g(cap.topLeft(), cap.bottomLeft());
    g.setColorAt(0.0, s.lit.lighter(135));
    g.setColorAt(0.5, s.lit);
    g.setColorAt(1.0, s.lit.darker(125));
    p.setPen(QPen(s.lit.darker(220), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(cap, 2.5, 2.5);

    // The hot spot of the lamp behind the diffuser.
    QRadialGradient hot(cap.center(), cap.width() * 0.45);
    hot.setColorAt(0.0, QColor(255, 255, 235, 120));
    hot.setColorAt(1.0, QColor(255, 255, 235, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(hot);
    p.drawRoundedRect(cap.adjusted(1, 1, -1, -1), 2, 2);
}

// dy moves the legend down together with a sunk cap, so the text stays centred on the cap.
void paintText(QPainter& p, const ButtonStyle& s, const QColor& colour, double dy) {
    const QFont font = legendFont(s.textSize, true, 0.6);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(capRect(s).translated(0, dy), Qt::AlignCenter, QString::fromLatin1(s.text));
}

void paintFrame(QPainter& p, const ButtonStyle& s, Frame frame) {
    paintHole(p, s);
    // No separate flag is stored; the lit colour alone tells a momentary key apart from a backlit
    // cap.
    const bool momentary = !s.lit.isValid();
    switch (frame) {
    case Frame::Released:
        paintDarkCap(p, s, 84, 44, false);
        paintText(p, s, QColor(178, 180, 184), 0.0);
        break;
    case Frame::Disabled:
        paintDarkCap(p, s, 50, 38, false);
        paintText(p, s, QColor(88, 90, 94), 0.0);
        break;
    case Frame::Engaged:
        if (momentary) {
            // Pressed: the key sinks into the panel and its legend lights.
            paintDarkCap(p, s, 40, 56, true);
            paintText(p, s, s.litText, 1.0);
        } else {
            paintLitCap(p, s);
            paintText(p, s, s.litText, 0.0);
        }
        break;
    }
}

// Each frame is painted in its own translated and clipped space. This keeps the bloom, drawn over
// the full frame rectangle, from spilling into the next frame, and save and restore clear the
// translation and clip after each pass.
QImage drawStrip(const ButtonStyle& s) {
    QImage img = canvas(s.width, 3 * s.height);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (Frame f : {Frame::Released, Frame::Disabled, Frame::Engaged}) {
        p.save();
        // With a height of 20, Disabled starts at row 20 and Engaged at row 40.
        const int top = int(f) * s.height;
        p.translate(0, top);
        p.setClipRect(QRect(0, 0, s.width, s.height));
        paintFrame(p, s, f);
        p.restore();
    }
    p.end();
    return img;
}

const QColor kMuteAmber(255, 186, 36);
const QColor kSoloRed(240, 50, 38);
const QColor kGangGreen(66, 214, 92);
const QColor kKeyLegend(255, 196, 120);

// A button's frames are the size of the control the console places.
ButtonStyle style(const char* text, const ModelRect& control, double textSize, const QColor& lit,
                  const QColor& litText) {
    // The size comes from the placed control, so the strip is control.width by 3 * control.height.
    // This matches what the catalogue records for these buttons with 3 frames.
    return {text, control.width, control.height, textSize, lit, litText};
}

}  // namespace

QImage drawMuteButton() {
    // Engaged mute is an amber cap with a dark legend, so the text stays readable on the bright
    // colour.
    return drawStrip(style("MUTE", sharedControls().muteButton, 9.5, kMuteAmber, QColor(46, 26, 0)));
}
QImage drawSoloButton() {
    return drawStrip(style("SOLO", sharedControls().soloButton, 9.5, kSoloRed, QColor(255, 240, 230)));
}
QImage drawGangButton() {
    return drawStrip(style("GANG", sharedControls().gangButton, 9.5, kGangGreen, QColor(6, 40, 12)));
}
QImage drawSettingsButton() {
    // The settings, load and save buttons pass an invalid QColor, which makes them momentary keys.
    // All three share the commandButtons size.
    return drawStrip(style("SETTINGS", sharedControls().commandButtons, 10.0, QColor(), kKeyLegend));
}
QImage drawLoadButton() {
    return drawStrip(style("LOAD", sharedControls().commandButtons, 10.0, QColor(), kKeyLegend));
}
QImage drawSaveButton() {
    return drawStrip(style("SAVE", sharedControls().commandButtons, 10.0, QColor(), kKeyLegend));
}

}  // namespace art
