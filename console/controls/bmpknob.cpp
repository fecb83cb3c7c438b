/*
 * Implements the pan knob as a widget whose pan value selects one frame of a stacked bitmap. Show
 * only displays a value in the readout and the frame. SendAndShow first hands the value to
 * SetPanDriver, which does nothing here. Dragging, keys, double-click and Ctrl-press go through
 * SendAndShow; UpdateFromDriver and ShowPan go through Show. The frame image is cached in
 * frameBitmap and recut only when Frame() differs from shownFrame.
 */
#include "console/controls/bmpknob.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/controls/consolehost.h"
#include "console/controls/pankeys.h"
#include "console/units/panmath.h"
#include "console/controls/panreadout.h"
#include "platform/bitmaps.h"
#include "platform/keystate.h"

CBmpKnob::CBmpKnob(QWidget* owner, IConsoleHost& h, TPanReadout* r)
    : QWidget(owner), host(h), readout(r) {
    setGeometry(7, 0, 42, 42);
    sourceBitmap = platform::LoadBitmap(QStringLiteral("velkknob"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

int CBmpKnob::Frame() const { return pan::FrameOf(value); }

void CBmpKnob::UpdateFromDriver() { Show(pan::Limit(GetPanDriver())); }

void CBmpKnob::SetMidValue() { SendAndShow(pan::kCentre); }

void CBmpKnob::ShowPan(int32_t pan) {
    const int32_t limited = pan::Limit(pan);
    // An unchanged value is not shown again, so neither the readout nor accessibility is notified
    // for it.
    if (limited != value) Show(limited);
}

void CBmpKnob::SetPanDriver(int32_t) {}

int32_t CBmpKnob::GetPanDriver() { return 0; }

void CBmpKnob::Show(int32_t newValue) {
    value = newValue;
    if (readout) readout->SetCaption(value);
    // Neighbouring values share a frame; only a new frame is drawn.
    if (Frame() != shownFrame) repaint();
    a11y::ValueChanged(this);
}

void CBmpKnob::SendAndShow(int32_t newValue) {
    // The driver is written first, so the hardware has the value before the readout and frame show
    // it.
    SetPanDriver(newValue);
    Show(newValue);
}

void CBmpKnob::KnobDblClick() { SetMidValue(); }

void CBmpKnob::KnobMouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    // A Ctrl-press centres the knob without starting a drag, so moving the mouse afterwards leaves
    // the pan alone.
    if (platform::CtrlHeld()) {
        SetMidValue();
        return;
    }
    dragging = true;
    host.GiveFocus(*this);
}

void CBmpKnob::KnobMouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) dragging = false;
}

void CBmpKnob::KnobMouseMove(int x, int y) {
    // pan::FromPointer turns the pointer position within the knob's width and height into an angle
    // and a value; the angle is only stored for Angle().
    const pan::PointerPan p = pan::FromPointer(width(), height(), x, y);
    angle = p.angle;
    SendAndShow(p.value);
}

void CBmpKnob::KnobKeyDown(int key) {
    // Every key while the knob has the focus resends the pan, a key outside
    // the table too.
    SetPanAsKeys(pan::AfterKey(value, key));
}

void CBmpKnob::SetPanAsKeys(int32_t pan) { SendAndShow(pan::Limit(pan)); }

void CBmpKnob::paintEvent(QPaintEvent*) {
    const int frame = Frame();
    // The frame is recut only for a new frame index or on the first paint; a later resize keeps
    // the old frame image.
    if (frame != shownFrame || frameBitmap.isNull()) {
        frameBitmap = artwork::Frame(sourceBitmap, frame, height());
        shownFrame = frame;
    }
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, frameBitmap);
    a11y::PaintFocusMark(painter, *this);
}

void CBmpKnob::mousePressEvent(QMouseEvent* event) { KnobMouseDown(event->button()); }

void CBmpKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) KnobDblClick();
}

void CBmpKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    const QPoint p = event->position().toPoint();
    KnobMouseMove(p.x(), p.y());
}

void CBmpKnob::mouseReleaseEvent(QMouseEvent* event) { KnobMouseUp(event->button()); }

void CBmpKnob::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) dragging = false;
    QWidget::changeEvent(event);
}

void CBmpKnob::keyPressEvent(QKeyEvent* event) {
    KnobKeyDown(event->key());
    // Accepting every key keeps key presses from propagating to the parent widget while the knob
    // has focus.
    event->accept();
}
