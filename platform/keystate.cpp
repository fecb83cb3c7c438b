/*
 * Reports the Shift and Ctrl keys as held right now, taking them from an installed
 * ScopedHeldModifiers when one is alive and otherwise from the window system.
 */
#include "platform/keystate.h"

#include <QGuiApplication>

namespace platform {
namespace {
Override<Qt::KeyboardModifiers>& Held() {
    static Override<Qt::KeyboardModifiers> held;
    return held;
}
}  // namespace

Qt::KeyboardModifiers HeldModifiers() {
    if (const Qt::KeyboardModifiers* held = Held().Installed()) return *held;
    // queryKeyboardModifiers asks the window system at the moment of the call, rather than taking
    // the state from the last event processed.
    return QGuiApplication::queryKeyboardModifiers();
}

bool ShiftHeld() { return HeldModifiers().testFlag(Qt::ShiftModifier); }
bool CtrlHeld() { return HeldModifiers().testFlag(Qt::ControlModifier); }

ScopedHeldModifiers::ScopedHeldModifiers(Qt::KeyboardModifiers held) : scope(Held(), held) {}

}  // namespace platform
