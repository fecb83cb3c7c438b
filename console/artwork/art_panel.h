// Shared materials of the desk artwork: the brushed front panel, the legend
// type, recessed wells and the colour palette. Every bitmap is drawn with
// these so that a control laid over the background looks cut into the same
// sheet of metal.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace art {

// The desk is built from strip modules one strip pitch wide; the panel
// texture repeats with that pitch so every module is the same piece of
// metal and a control bitmap can carry the exact panel behind its corners.
inline constexpr int kModulePitch = 54;

// Each section of the desk is anodised in its own shade.
enum class Finish { Inputs, Playback, Master, TabRail };

// Panel colour at window pixel (x, y) for the given finish. Deterministic:
// the same build always gives the same pixels.
QColor panelColour(int x, int y, Finish finish);

// The scale the painters draw at: 1 for the bitmaps the console shows at
// their own size, 2 for the set it shows on a high-density screen. Every
// painter lays out in the console's (logical) pixels either way.
int drawScale();
void setDrawScale(int scale);

// A new opaque RGB32 image of `width` x `height` logical pixels at the draw
// scale, its device pixel ratio set, so a painter on it draws in logical
// pixels at full resolution.
QImage canvas(int width, int height);

// Pixel art drawn one logical pixel at a time, taken to the draw scale by
// repeating each pixel (no smoothing: its edges stay hard).
QImage atDrawScale(const QImage& image);

// Fills `area` (logical pixels) of `image` with the panel as it appears at window position
// `origin` + (x, y); `origin` is where the image's top-left pixel sits on
// the desk.
void fillPanel(QImage& image, const QRect& area, QPoint origin, Finish finish);

// A new opaque 24-bit canvas (at the draw scale) filled with the panel.
QImage panelImage(int width, int height, QPoint origin, Finish finish);

// Deterministic hash noise in [0, 1).
double noise01(int x, int y, int seed);

// Legend type: Liberation Sans (metric-compatible with Arial, which the
// desk's layout was drawn for), DejaVu Sans when it is missing.
QFont legendFont(double pixelSize, bool bold = true, double letterSpacing = 0.0);

namespace palette {
inline const QColor kLegend(214, 216, 218);      // silk-screen white
inline const QColor kLegendDim(150, 154, 160);   // secondary legends
inline const QColor kAccent(236, 112, 84);       // coral brand accent
inline const QColor kScribble(226, 222, 204);    // paper of the channel label strips
inline const QColor kLcd(178, 192, 160);         // readout glass, dark text on it
inline const QColor kWellDark(10, 11, 12);
}  // namespace palette

// Silk-screened text: flat paint with a faint shadow so it reads on metal.
void drawLegend(QPainter& p, const QRectF& box, const QString& text, int alignment,
                const QFont& font, const QColor& colour = palette::kLegend);

// A recessed cut-out: dark inner edge on top/left, a light lip on bottom/right.
void drawWell(QPainter& p, const QRectF& rect, double radius, const QColor& fill);

// A beveled hole outline only (the control's own bitmap fills the inside).
void drawBezel(QPainter& p, const QRect& controlRect, int margin, double radius);

// An engraved vertical or horizontal line: a dark groove and a light edge.
void drawGrooveV(QPainter& p, int x, int y0, int y1);
void drawGrooveH(QPainter& p, int x0, int x1, int y);

// Turns an image into opaque RGB32 (no alpha channel) for saving.
QImage opaque(const QImage& image);

}  // namespace art
