// The desktop services the console asks for at start-up: the user's
// documents folder and the bounds of the whole desktop. A test replaces
// either while a scoped override is alive.
#pragma once

#include <QRect>
#include <QString>

#include "platform/testoverride.h"

namespace platform {

// The user's documents folder; empty when the desktop names none.
QString DocumentsFolder();

// True when a window system is named (DISPLAY, WAYLAND_DISPLAY, or a Qt
// platform chosen by QT_QPA_PLATFORM such as offscreen). Needs no
// QApplication: without a display a Qt program cannot start, and should
// say so in one line instead.
bool HasDisplay();

// The rectangle spanning every screen, in desktop coordinates.
QRect DesktopBounds();

class ScopedDocumentsFolder {
public:
    explicit ScopedDocumentsFolder(QString folder);

private:
    Override<QString>::Scope scope;
};

class ScopedDesktopBounds {
public:
    explicit ScopedDesktopBounds(QRect bounds);

private:
    Override<QRect>::Scope scope;
};

}  // namespace platform
