#include "console/controls/bmpbutton.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/controls/artwork.h"
#include "platform/bitmaps.h"

CBmpButton::CBmpButton(QWidget* owner) : QWidget(owner) {
    setGeometry(0, 0, 46, 19);
    setAttribute(Qt::WA_OpaquePaintEvent);
    onClick = [this] { ButtonOnClick(); };
}

int CBmpButton::FrameIndex() const {
    if (!isEnabled()) return 1;
    return down ? 2 : 0;
}

void CBmpButton::ButtonOnClick() {
    if (!isEnabled()) return;
    down = !down;
    repaint();
}

void CBmpButton::LoadSource(const char* resource) {
    sourceBitmap = platform::LoadBitmap(QString::fromLatin1(resource));
    shownFrame = -1;
}

void CBmpButton::SetDown(bool on) {
    if (on == down) return;
    down = on;
    repaint();
}

void CBmpButton::Clicked() {
    if (onClick) onClick();
}

void CBmpButton::paintEvent(QPaintEvent*) {
    const int frame = FrameIndex();
    if (frame != shownFrame || frameBitmap.size() != size()) {
        frameBitmap = artwork::Frame(sourceBitmap, frame, height());
        shownFrame = frame;
    }
    QPainter(this).drawImage(0, 0, frameBitmap);
}

void CBmpButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed = true;
    ButtonMouseDown(event->button());
}

void CBmpButton::mouseReleaseEvent(QMouseEvent* event) {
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
