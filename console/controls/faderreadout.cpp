/*
 * Shows a fader's gain as a centred number and widens the label about its centre when the text
 * does not fit. A caption set while the label is hidden is fitted on the next showEvent. A mouse
 * release on it calls clickHandler with clickContext.
 */
#include "console/controls/faderreadout.h"

#include <QMouseEvent>

#include "console/controls/artwork.h"

TFaderReadout::TFaderReadout(QWidget* owner) : QLabel(owner) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, artwork::Rgb(0x101010));
    setPalette(p);
    setFont(artwork::ConsoleFont(12));
    setGeometry(7, 495, 26, 15);
    setText(QStringLiteral("0"));
}

void TFaderReadout::SetCaption(int32_t gainDb) {
    const QString caption = QString::number(gainDb);
    // An equal caption returns before any fit or text change.
    if (caption == text()) return;
    setText(caption);
    if (isVisible())
        FitCaption();
    else
        fitPending = true;
}

void TFaderReadout::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (fitPending) FitCaption();
}

void TFaderReadout::FitCaption() {
    fitPending = false;
    // The readout's place under a fader is 13 pixels wide, too narrow for
    // "-128"; it grows about its centre instead of cutting the number.
    const int needed = fontMetrics().horizontalAdvance(text()) + 2;
    // The label only grows and is never narrowed again. Example: at x 7 with width 26 the centre
    // is 20, so a needed width of 30 moves it to x 5.
    if (width() >= needed) return;
    const int centre = x() + width() / 2;
    setGeometry(centre - needed / 2, y(), needed, height());
}

void TFaderReadout::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // With no handler set, the release is only accepted.
    if (clickHandler) clickHandler(clickContext);
}
