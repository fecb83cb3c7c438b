// The live state of the Shift and Ctrl keys at the moment a control asks,
// not the modifiers carried by the event being handled: a gang link is
// inverted by Shift held at the instant of the click or drag step.
#pragma once

#include <Qt>

#include "platform/testoverride.h"

namespace platform {

bool ShiftHeld();
bool CtrlHeld();

// The modifiers currently held. Without an override this asks the window
// system.
Qt::KeyboardModifiers HeldModifiers();

// Replaces the window system's answer while alive, so a headless test can
// hold Shift or Ctrl. Nesting restores the previous override.
class ScopedHeldModifiers {
public:
    explicit ScopedHeldModifiers(Qt::KeyboardModifiers held);

private:
    Override<Qt::KeyboardModifiers>::Scope scope;
};

}  // namespace platform
