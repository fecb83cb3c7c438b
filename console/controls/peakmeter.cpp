/*
 * Keeps a display image that starts as a copy of the off bitmap. On each new level it copies the
 * band of rows between the old and the new lit top, from the on bitmap when rising or the off
 * bitmap when falling. It then repaints only that band. paintEvent draws just the dirty part of
 * the display image.
 */
#include "console/controls/peakmeter.h"

#include <QPaintEvent>
#include <QPainter>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/units/metertables.h"
#include "platform/bitmaps.h"

CPeakMeter::CPeakMeter(QWidget* owner)
    : QWidget(owner), levelDb(meters::kFloorDb), litTop(meters::kPeakDark) {
    resize(meters::kPeakWidth, meters::kPeakHeight);
    onBitmap = platform::LoadBitmap(QStringLiteral("velkmeter-on"));
    offBitmap = platform::LoadBitmap(QStringLiteral("velkmeter-off"));
    displayBitmap = offBitmap.copy();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPeakMeter::SetPeak(int32_t db) {
    db = meters::LimitLevel(db);
    if (db == levelDb) return;
    const int32_t row = meters::PeakRow(db);
    // Levels that draw the same row leave the meter and its level alone.
    if (row == litTop) return;
    // A rise moves the lit top to a smaller row. Example: a top moving from row 80 to row 50
    // copies rows 50..80 from the on bitmap, and a fall back to 80 copies the same rows from the
    // off bitmap.
    const bool rising = db > levelDb;
    const int32_t from = rising ? row : litTop;
    const int32_t to = rising ? litTop : row;
    artwork::CopyRows(displayBitmap, rising ? onBitmap : offBitmap, from, to);
    // levelDb changes only together with a row change, so LevelDb can keep an older level that
    // drew the same row.
    levelDb = db;
    litTop = row;
    repaint(0, from, width(), to - from);
    a11y::ValueChanged(this);
}

void CPeakMeter::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    artwork::DrawPart(painter, dirty, displayBitmap);
}
