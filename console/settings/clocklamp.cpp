/*
 * Paints a round lamp in its stored colour with a thin dark grey antialiased outline; the colour
 * is given at construction and changed through SetColour.
 */
#include "console/settings/clocklamp.h"

#include <QPainter>

const QColor CClockLamp::kDetected(0, 255, 0);
const QColor CClockLamp::kAbsent(0, 0, 0);

CClockLamp::CClockLamp(QWidget* owner, const QColor& colour) : QWidget(owner), colour(colour) {}

void CClockLamp::SetColour(const QColor& newColour) {
    if (newColour == colour) return;
    colour = newColour;
    update();
}

void CClockLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(40, 40, 40), 0.8));
    p.setBrush(colour);
    // The half-pixel inset keeps the antialiased outline inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
