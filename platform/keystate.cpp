#include "platform/keystate.h"

#include <QGuiApplication>
#include <optional>

namespace platform {
namespace {
std::optional<Qt::KeyboardModifiers>& Override() {
    static std::optional<Qt::KeyboardModifiers> held;
    return held;
}
}  // namespace

Qt::KeyboardModifiers HeldModifiers() {
    if (Override()) return *Override();
    return QGuiApplication::queryKeyboardModifiers();
}

bool ShiftHeld() { return HeldModifiers().testFlag(Qt::ShiftModifier); }
bool CtrlHeld() { return HeldModifiers().testFlag(Qt::ControlModifier); }

ScopedHeldModifiers::ScopedHeldModifiers(Qt::KeyboardModifiers held)
    : hadPrevious(Override().has_value()), previous(Override().value_or(Qt::NoModifier)) {
    Override() = held;
}

ScopedHeldModifiers::~ScopedHeldModifiers() {
    if (hadPrevious)
        Override() = previous;
    else
        Override().reset();
}

}  // namespace platform
