/*
 * A centred label with a translucent background in the console font, showing pan::Caption's text
 * for a pan value.
 */
#include "console/controls/panreadout.h"

#include "console/controls/artwork.h"
#include "console/units/panmath.h"

TPanReadout::TPanReadout(QWidget* owner) : QLabel(owner) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, artwork::Rgb(0x101010));
    setPalette(p);
    setFont(artwork::ConsoleFont(12));
    setText(QStringLiteral("0"));
}

void TPanReadout::SetCaption(int32_t panValue) {
    const QString caption = QString::fromStdString(pan::Caption(panValue));
    // The label is left untouched when the caption text is the same.
    if (caption != text()) setText(caption);
}
