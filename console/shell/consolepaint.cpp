// Painting: the model's background under every control, and the three
// lamps beside the command column (solo, MIDI in, MIDI out).
#include <QPainter>
#include <QPaintEvent>

#include "console/controls/accessible.h"
#include "console/controls/artwork.h"
#include "console/model/deskgeometry.h"
#include "console/shell/consoleform.h"
#include "platform/bitmaps.h"

namespace {
using desk::kLampSize;
using desk::kLampTops;
}  // namespace

QRect TConsoleForm::LampRect(int lamp) const {
    if (!layout || !layout->lampLeft) return {};
    return QRect(layout->lampLeft, kLampTops[lamp], kLampSize, kLampSize);
}

void TConsoleForm::LoadLamps() {
    midiOnBitmap = platform::LoadBitmap(QStringLiteral("midion"));
    midiOffBitmap = platform::LoadBitmap(QStringLiteral("midioff"));
    soloOnBitmap = platform::LoadBitmap(QStringLiteral("soloon"));
    soloOffBitmap = platform::LoadBitmap(QStringLiteral("solooff"));
}

// Only a lamp that changed is redrawn: twenty polls a second must not
// repaint the desk.
void TConsoleForm::ShowLamp(int lamp, bool lit) {
    if (lampLit[size_t(lamp)] == lit) return;
    lampLit[size_t(lamp)] = lit;
    update(LampRect(lamp));
    a11y::StateChanged(findChild<QWidget*>(QStringLiteral("lamp%1").arg(lamp)));
}

void TConsoleForm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A 2x bitmap on a screen of 1.25 or 1.5 is drawn down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (windowBackground.isNull())
        painter.fillRect(event->rect(), palette().button());
    else
        artwork::DrawPart(painter, event->rect(), windowBackground);
    const QImage* lamps[3][2] = {{&soloOffBitmap, &soloOnBitmap},
                                 {&midiOffBitmap, &midiOnBitmap},
                                 {&midiOffBitmap, &midiOnBitmap}};
    for (int lamp = 0; lamp < 3; ++lamp) {
        const QRect place = LampRect(lamp);
        const QImage& image = *lamps[lamp][lampLit[size_t(lamp)]];
        if (!place.isNull() && !image.isNull() && place.intersects(event->rect()))
            painter.drawImage(place.topLeft(), image);
    }
}
