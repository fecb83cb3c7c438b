/*
 * Shows a stereo pair of small bars in one display image built from a background, an off and an on
 * bitmap. SetTinyMeter limits both levels and, only when either level changed, redraws both bars
 * and repaints the whole widget. A left press released inside the widget is a click.
 * TinyMeterClick moves the host's tab bar, if there is one, to this pair and switches the host to
 * bus 2 * pairIndex.
 */
#include "console/controls/tinymeter.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/controls/bmptabbar.h"
#include "console/controls/consolehost.h"
#include "console/units/metertables.h"
#include "platform/bitmaps.h"

CTinyMeter::CTinyMeter(QWidget* owner, IConsoleHost& h, int32_t pair)
    : QWidget(owner),
      host(h),
      leftDb(meters::kFloorDb),
      rightDb(meters::kFloorDb),
      pairIndex(pair) {
    setGeometry(0, 10, meters::kTinyWidth, meters::kTinyHeight);
    onBitmap = platform::LoadBitmap(QStringLiteral("tinymeter-on"));
    offBitmap = platform::LoadBitmap(QStringLiteral("tinymeter-off"));
    displayBitmap = platform::LoadBitmap(QStringLiteral("tinymeterbackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTinyMeter::DrawBar(int32_t column, int32_t db) {
    // Each bar is cleared to the off image over its full height, then lit from the level's row to
    // the bottom, so a falling level leaves no lit rows behind.
    artwork::CopyRows(displayBitmap, offBitmap, 0, meters::kTinyHeight, column, 0,
                      meters::kTinyBarWidth);
    artwork::CopyRows(displayBitmap, onBitmap, meters::TinyRow(db), meters::kTinyHeight, column,
                      0, meters::kTinyBarWidth);
}

void CTinyMeter::SetTinyMeter(int32_t left, int32_t right) {
    left = meters::LimitLevel(left);
    right = meters::LimitLevel(right);
    if (left == leftDb && right == rightDb) return;
    // 14 x 24 pixels: cheaper to redraw whole than to work out a band.
    DrawBar(0, left);
    // The right bar sits one bar width in, beside the left bar at column 0.
    DrawBar(meters::kTinyBarWidth, right);
    leftDb = left;
    rightDb = right;
    repaint();
    a11y::ValueChanged(this);
}

void CTinyMeter::TinyMeterClick() {
    // SetSelectedTab does not switch the bus itself, so the bus is switched here as well. Example:
    // pair 3 selects tab 3 and bus 6.
    if (CBmpTabBar* bar = host.TabBar()) bar->SetSelectedTab(pairIndex);
    host.SelectBus(static_cast<uint16_t>(2 * pairIndex));
}

void CTinyMeter::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    artwork::DrawPart(painter, dirty, displayBitmap);
}

void CTinyMeter::mousePressEvent(QMouseEvent* event) {
    // A press of any other button clears pressed, so a right press followed by a left release is
    // no click.
    pressed = event->button() == Qt::LeftButton;
}

void CTinyMeter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed) return;
    pressed = false;
    // A release outside the widget drops the press without a click.
    if (rect().contains(event->position().toPoint())) TinyMeterClick();
}
