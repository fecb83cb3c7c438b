/*
 * Shows a channel name on a strip as centred plain text and hands mouse releases to a handler the
 * owner installs. Names move in and out as Latin-1 bytes, and GetCaption caps them at kLabelChars
 * so the caller's buffer always receives a terminator.
 */
#include "console/controls/aliasreadout.h"

#include <QMouseEvent>
#include <cstring>

#include "console/controls/artwork.h"

TAliasReadout::TAliasReadout(QWidget* owner, bool top) : QLabel(owner) {
    // A name is shown as typed: angle brackets are part of it, not markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TranslucentBackground);
    SetFontColour(0x00FF00);
    setFont(artwork::ConsoleFont(12));
    setGeometry(7, top ? 27 : 495, 26, 15);
    setText(QStringLiteral("0"));
}

void TAliasReadout::SetCaption(const char* text) {
    const QString caption = QString::fromLatin1(text ? text : "");
    // Only a different text is set; the repaint below runs either way.
    if (caption != this->text()) setText(caption);
    repaint();
}

void TAliasReadout::GetCaption(char* buffer) const {
    const QByteArray bytes = text().toLatin1().left(kLabelChars);
    std::memcpy(buffer, bytes.constData(), bytes.size());
    // bytes.size() is at most 21, so the terminator lands at index 21 at the latest.
    buffer[bytes.size()] = '\0';
}

void TAliasReadout::SetFontColour(uint32_t rgb) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, artwork::Rgb(rgb));
    setPalette(p);
}

void TAliasReadout::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (clickHandler) clickHandler(clickContext, nameStore);
}
