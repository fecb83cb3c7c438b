/*
 * Implements a toggle button drawn from a three-frame bitmap strip. A left press sets pressed, and
 * a left release over the control then calls Clicked. Clicked runs onClick, whose default
 * ButtonOnClick flips down. paintEvent picks the frame from the enabled and down state and
 * rebuilds the cached frame image only when that frame or the control's size changes.
 */
#include "console/controls/bmpbutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "platform/bitmaps.h"

CBmpButton::CBmpButton(QWidget* owner) : QWidget(owner) {
    setGeometry(0, 0, 46, 19);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    onClick = [this] { ButtonOnClick(); };
}

int CBmpButton::FrameIndex() const {
    // Disabled takes precedence over down, so a disabled button looks the same whether on or off.
    if (!isEnabled()) return 1;
    return down ? 2 : 0;
}

void CBmpButton::ButtonOnClick() {
    if (!isEnabled()) return;
    down = !down;
    repaint();
    a11y::StateChanged(this);
}

void CBmpButton::LoadSource(const char* resource) {
    sourceBitmap = platform::LoadBitmap(QString::fromLatin1(resource));
    // -1 matches no frame index, so the next paint cuts a frame from the new strip.
    shownFrame = -1;
}

void CBmpButton::SetDown(bool on) {
    if (on == down) return;
    down = on;
    repaint();
    a11y::StateChanged(this);
}

void CBmpButton::PressAsKey() {
    // Space runs the same press hook as a left mouse press, then clicks with no release position
    // to test.
    ButtonMouseDown(Qt::LeftButton);
    Clicked();
}

void CBmpButton::Clicked() {
    if (onClick) onClick();
}

void CBmpButton::paintEvent(QPaintEvent*) {
    const int frame = FrameIndex();
    if (frame != shownFrame || frameBitmap.deviceIndependentSize().toSize() != size()) {
        frameBitmap = artwork::Frame(sourceBitmap, frame, height());
        shownFrame = frame;
    }
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, frameBitmap);
    a11y::PaintFocusMark(painter, *this);
}

void CBmpButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed = true;
    ButtonMouseDown(event->button());
}

void CBmpButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no left press recorded does nothing, for example a press that began elsewhere
    // or was cut short by disabling.
    if (event->button() != Qt::LeftButton || !pressed) return;
    pressed = false;
    if (rect().contains(event->position().toPoint()))
        Clicked();
    else
        ReleasedOutside();
}

void CBmpButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A press the disabling cut short never becomes a click.
        if (!isEnabled()) pressed = false;
        repaint();
    }
    QWidget::changeEvent(event);
}

void CBmpButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        PressAsKey();
        event->accept();
        return;
    }
    event->ignore();
}
