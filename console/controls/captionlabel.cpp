/*
 * Paints one frame of a caption strip, picked by frameIndex and cut from the source bitmap at the
 * label's height, and keeps that frame cached until the index or the source changes.
 */
#include "console/controls/captionlabel.h"

#include <QPainter>

#include "console/controls/artwork.h"
#include "platform/bitmaps.h"

CCaptionLabel::CCaptionLabel(QWidget* owner, int left, int top) : QWidget(owner) {
    setGeometry(left, top, 105, kFrameHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCaptionLabel::LoadSource(const char* resource) {
    sourceBitmap = platform::LoadBitmap(QString::fromLatin1(resource));
    // Resetting shownFrame makes the next paint cut from the new strip even when the index has not
    // changed.
    shownFrame = -1;
    repaint();
}

void CCaptionLabel::SetFrameIndex(int32_t index) {
    if (index == frameIndex) return;
    frameIndex = index;
    repaint();
}

void CCaptionLabel::paintEvent(QPaintEvent*) {
    if (shownFrame != frameIndex || frameBitmap.isNull()) {
        frameBitmap = artwork::Frame(sourceBitmap, frameIndex, height());
        shownFrame = frameIndex;
    }
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, frameBitmap);
}
