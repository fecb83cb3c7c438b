#include "console/controls/bmpfader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/controls/consolehost.h"
#include "console/controls/faderreadout.h"
#include "console/controls/gaindialog.h"
#include "console/controls/gang.h"
#include "console/model/modelinfo.h"
#include "platform/bitmaps.h"
#include "platform/keystate.h"

namespace {

// The thumb's transparent parts are painted in the colour of its lower-left
// pixel.
QImage KeyedThumb(const QImage& thumb) {
    QImage keyed = thumb.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = thumb.pixel(0, thumb.height() - 1) | 0xFF000000u;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    return keyed;
}

// The typed gain's range.
constexpr int32_t kDialogMaxDb = 0;
constexpr int32_t kDialogMinDb = -60;

struct KeyStep {
    int key;
    int32_t db;
    bool absolute;
};

// The keys act on the dB gain, then limit it to the keys' range.
constexpr KeyStep kFaderKeys[] = {
    {Qt::Key_Up, 1, false},       {Qt::Key_Down, -1, false}, {Qt::Key_PageUp, 6, false},
    {Qt::Key_PageDown, -6, false}, {Qt::Key_Home, 0, true},  {Qt::Key_End, -66, true},
};
constexpr int32_t kKeyMaxDb = 0;
constexpr int32_t kKeyMinDb = -66;

}  // namespace

CBmpFader::CBmpFader(QWidget* owner, IConsoleHost& h, TFaderReadout* r)
    : QWidget(owner), host(h), readout(r) {
    const ModelRect& place = host.Model().fader;
    setGeometry(place.left, place.top, place.width, place.height);
    if (readout) {
        readout->clickContext = this;
        readout->clickHandler = [this](void* context) { ShowGainDialog(context); };
    }
    thumbBitmap = KeyedThumb(platform::LoadBitmap(QStringLiteral("faderthumb")));
    backgroundBitmap = platform::LoadBitmap(QStringLiteral("faderbackground"));
    // The travel is measured again by UpdateFromDriver; it is set here too
    // so that a drag before the first read never divides by an empty track.
    travel = {0, std::max(0, height() - ThumbHeight())};
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

void CBmpFader::UpdateFromDriver() {
    travel.bottom = height() - ThumbHeight();
    state.gainLinear = GetGainDriver();
    MapGainLinear();
    if (readout) readout->SetCaption(state.gainDb);
    previousValue = state.value;
    repaint();
    a11y::ValueChanged(this);
}

void CBmpFader::ShowGain(int32_t gainLinear) {
    if (gainLinear == state.gainLinear) return;
    const int32_t oldPosition = state.position;
    state.gainLinear = gainLinear;
    MapGainLinear();
    if (readout) readout->SetCaption(state.gainDb);
    previousValue = state.value;
    RepaintThumb(oldPosition);
}

void CBmpFader::SetValue(int32_t value) {
    const int32_t oldPosition = state.position;
    state.value = std::clamp(value, gain::kMinValue, gain::kMaxValue);
    MapValue();
    if (readout) readout->SetCaption(state.gainDb);
    SetGainDriver(state.gainLinear);
    previousValue = state.value;
    RepaintThumb(oldPosition);
}

void CBmpFader::ShowGainDialog(void*) {
    const int32_t oldPosition = state.position;
    dialogOpen = true;
    state.gainDb = RunGainDialog(parentWidget(), kDialogMaxDb, kDialogMinDb, state.gainDb);
    dialogOpen = false;
    MapGainDB();
    if (readout) readout->SetCaption(state.gainDb);
    // The typed gain is sent even when it did not change, and before the
    // partner's.
    SetGainDriver(state.gainLinear);
    MovePartner(Follow::GangOnly);
    previousValue = state.value;
    RepaintThumb(oldPosition);
}

void CBmpFader::SetZeroDb() {}

void CBmpFader::SetGainDriver(int32_t) {}

int32_t CBmpFader::GetGainDriver() { return 0; }

void CBmpFader::MapGainDB() { state = gain::MapGainDB(state.gainDb, travel); }
void CBmpFader::MapGainLinear() { state = gain::MapGainLinear(state.gainLinear, travel); }
void CBmpFader::MapPosition() { state = gain::MapPosition(state.position, travel); }
void CBmpFader::MapValue() { state = gain::MapValue(state.value, travel); }

bool CBmpFader::GangEngaged() const { return gangButton && gangButton->Engaged(); }

bool CBmpFader::LinkOn(Follow follow) const {
    if (!host.Model().HasGangButtons() || !partner || !gangButton) return false;
    const bool engaged = GangEngaged();
    // Shift held at this moment inverts the link for this one step.
    return follow == Follow::ShiftInverts ? engaged != platform::ShiftHeld() : engaged;
}

void CBmpFader::MovePartner(Follow follow) {
    // The partner keeps the offset in fader value, not in dB; at its own
    // limit the rest of the change, and so the offset, is lost.
    if (LinkOn(follow)) partner->SetValue(
            int32_t(gain::PartnerValue(partner->Value(), previousValue, state.value)));
}

void CBmpFader::CommitUserChange(int32_t oldPosition) {
    MovePartner(Follow::ShiftInverts);
    if (readout) readout->SetCaption(state.gainDb);
    SetGainDriver(state.gainLinear);
    previousValue = state.value;
    RepaintThumb(oldPosition);
}

void CBmpFader::FaderMouseDown(Qt::MouseButton button, int, int y) {
    if (button != Qt::LeftButton) return;
    // Only a press on the thumb (both its edges included) grabs it; the
    // thumb never jumps to a press elsewhere on the track.
    if (y < state.position || y > state.position + ThumbHeight()) return;
    grabOffset = y - state.position;
    if (platform::CtrlHeld()) {
        SetZeroDb();
        return;
    }
    dragging = true;
    host.GiveFocus(*this);
}

void CBmpFader::FaderMouseMove(int y) {
    const int32_t oldPosition = state.position;
    state.position = std::clamp(y - grabOffset, travel.top, travel.bottom);
    MapPosition();
    CommitUserChange(oldPosition);
}

void CBmpFader::FaderMouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) dragging = false;
}

bool CBmpFader::FaderKeyDown(int key) {
    const auto step = std::find_if(std::begin(kFaderKeys), std::end(kFaderKeys),
                                   [key](const KeyStep& s) { return s.key == key; });
    if (step == std::end(kFaderKeys)) return false;
    SetGainDbAsKeys(step->absolute ? step->db : state.gainDb + step->db);
    return true;
}

void CBmpFader::SetGainDbAsKeys(int32_t db) {
    const int32_t oldPosition = state.position;
    state.gainDb = std::clamp(db, kKeyMinDb, kKeyMaxDb);
    MapGainDB();
    CommitUserChange(oldPosition);
}

QRect CBmpFader::ThumbRect(int32_t position) const {
    return QRect(0, position, width(), ThumbHeight());
}

void CBmpFader::RepaintThumb(int32_t oldPosition) {
    // Only the band the thumb left and the band it now covers change.
    repaint(ThumbRect(oldPosition).united(ThumbRect(state.position)).intersected(rect()));
    a11y::ValueChanged(this);
}

void CBmpFader::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect dirty = event->rect();
    artwork::DrawPart(painter, dirty, backgroundBitmap);
    painter.drawImage(0, state.position, thumbBitmap);
    a11y::PaintFocusMark(painter, *this);
}

void CBmpFader::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FaderMouseDown(event->button(), p.x(), p.y());
}

void CBmpFader::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) FaderMouseMove(event->position().toPoint().y());
}

void CBmpFader::mouseReleaseEvent(QMouseEvent* event) { FaderMouseUp(event->button()); }

void CBmpFader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) dragging = false;
    QWidget::changeEvent(event);
}

void CBmpFader::keyPressEvent(QKeyEvent* event) {
    if (FaderKeyDown(event->key()))
        event->accept();
    else
        event->ignore();
}
