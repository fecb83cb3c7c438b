/*
 * Draws the bar into an off-screen image, and each paint copies that image to the widget.
 * SetPosition turns a position into a count of filled pixels, and Redraw paints the fill and its
 * fading edge into the image.
 */
#include "flashupdate/cprogbar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kFillBottom = 14;  // rows 3 to 13 are filled
}

cprogbar::cprogbar(QWidget* owner, int left, int top)
    : QWidget(owner), image(kWidth, kHeight, QImage::Format_RGB32) {
    setGeometry(left, top, kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image.fill(Qt::black);
    Redraw();
}

int cprogbar::FilledPixels(float position, float maximum, int innerWidth) {
    // The negated comparison also catches a zero, negative or NaN maximum, which all give an empty
    // bar.
    if (!(maximum > 0)) return 0;
    double pixels = double(position) / double(maximum) * innerWidth;
    // Past the right edge every further pixel looks the same; the clamp
    // keeps the conversion defined for any position.
    return int(std::clamp(pixels, 0.0, double(kWidth)));
}

int cprogbar::EdgeIntensity(int f, int edge) {
    return int(std::lround(255.0 - double(f) * 255.0 / double(edge)));
}

void cprogbar::SetPosition(float value) {
    position = value;
    filled = FilledPixels(position, maximum, innerWidth);
    Redraw();
}

void cprogbar::Redraw() {
    if (filled == 0) {
        image.fill(Qt::black);
    } else {
        QPainter p(&image);
        p.fillRect(QRect(kInset, kInset, filled, kFillBottom - kInset), QColor(0, 0, 255));
        if (filled >= 2) {
            const int edge = std::min(innerWidth / 6, filled);
            // The edge is no longer than the fill and stops one pixel short of the inner width's
            // end.
            for (int f = 0; f < innerWidth - 1 - filled && f < edge; ++f) {
                const int x = kInset + filled + f;
                p.fillRect(QRect(x, kInset, 1, kFillBottom - kInset),
                           QColor(0, 0, EdgeIntensity(f, edge)));
            }
        }
    }
    update();
}

void cprogbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image);
}
