// Keys seen by the window before the focused control, and the displayed
// bus pair: Tab and Shift+Tab move the focus, F1 to F12 show a pair, 'A'
// keeps the window on top, 'F' saves the current session again (into the
// interface's flash when it came from there), Alt+F4 closes, Ctrl+M opens
// the matrix window, Ctrl+R the remote-control window, Ctrl+Z undoes the
// last step of the mix and Ctrl+Shift+Z or Ctrl+Y does it again; with MIDI
// learn on, Ctrl+L binds the next control touched to the next MIDI control
// moved.
// Offline, the desk keeps its pair, saves nothing and undoes nothing.
//
// The steps are the user's gestures: a press (a click, a drag until the
// release, a double click that opens a dialog), a key, or a wheel movement
// whose ticks come less than kWheelGestureMs apart, in the desk or in any
// of its dialogs. A gesture lasts until the next one begins, so whatever
// the control does on its release or its dialog's OK joins it; undo closes
// the open one first.
#include <QKeyEvent>
#include <chrono>

#include "console/controls/bmptabbar.h"
#include "console/sessions/flashsession.h"
#include "console/sessions/sessionfiles.h"
#include "console/shell/consoleform.h"
#include "platform/keystate.h"

// The pair is the model's: the desk shows it when the model announces it
// (connection.cpp), as it does a switch asked for by a remote.
void TConsoleForm::SelectBus(uint16_t bus) { mixer->SelectBus(bus); }

bool TConsoleForm::FormKeyDown(int key) {
    // Tab and Shift+Tab move the focus before a focused control sees them:
    // the pan knob takes every other key as its own.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool forward = key == Qt::Key_Tab && !platform::ShiftHeld();
        focusNextPrevChild(forward);
        return true;
    }
    if (key == Qt::Key_F4 && platform::HeldModifiers().testFlag(Qt::AltModifier)) {
        close();
        return true;
    }
    if (key == Qt::Key_R && platform::HeldModifiers().testFlag(Qt::ControlModifier)) {
        ShowRemoteWindow();
        return true;
    }
    if (key == Qt::Key_A) {
        alwaysOnTop = 1 - alwaysOnTop;
        SetAlwaysOnTop();
        return true;
    }
    if (key == Qt::Key_F) {
        const QString sessionName = CurrentSessionName();
        if (sessionName.isEmpty()) return true;
        if (!Online()) {
            ShowOfflineRefusal(QStringLiteral("The interface did not answer: nothing was saved."));
            return true;
        }
        // The caption says a save is under way, then shows what it did
        // before, whether the save worked or not.
        const QString caption = windowTitle();
        setWindowTitle(caption + QStringLiteral(" - saving..."));
        if (sessionName == QString::fromLatin1(session::kFlashSessionName)) {
            // The session came from the flash: it goes back there, as at close.
            if (!mixer->SaveSessionToFlash(SessionRecord()))
                ShowOfflineRefusal(QStringLiteral(
                    "The session could not be stored in the interface's flash."));
        } else {
            sessionFiles->SaveSessionFile(sessionName);
        }
        setWindowTitle(caption);
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        if (!Online()) return true;
        SelectBus(uint16_t(2 * (key - Qt::Key_F1)));
        return true;
    }
    return false;
}

void TConsoleForm::TrackGesture(const QEvent& event) {
    if (!history) return;
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            wheelGesture = false;
            break;
        case QEvent::Wheel: {
            const int64_t now =
                gestureClock ? gestureClock()
                             : std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
            const bool goesOn = wheelGesture && now - lastWheelMs < kWheelGestureMs;
            wheelGesture = true;
            lastWheelMs = now;
            if (goesOn) return;
            break;
        }
        default: return;
    }
    history->EndGesture();
    history->BeginGesture();
}

bool TConsoleForm::Undo() { return history && history->Undo(); }

bool TConsoleForm::Redo() { return history && history->Redo(); }

bool TConsoleForm::UndoKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!modifiers.testFlag(Qt::ControlModifier)) return false;
    if (key == Qt::Key_L) {  // MIDI learn, when on
        if (midi::LearnSurface* learn = midiControl.Learn()) learn->BeginLearn();
        return true;
    }
    if (key == Qt::Key_Z && !modifiers.testFlag(Qt::ShiftModifier)) {
        Undo();
        return true;
    }
    if (key == Qt::Key_Z || key == Qt::Key_Y) {
        Redo();
        return true;
    }
    return false;
}

// Every key of the desk comes here first, whichever control has the focus;
// dialogs the desk opens keep their own keys. Presses, keys and wheel ticks
// anywhere in the program mark the gestures.
bool TConsoleForm::eventFilter(QObject* watched, QEvent* event) {
    if (closed) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    TrackGesture(*event);
    if (event->type() != QEvent::KeyPress || widget->window() != this) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held = keyEvent->modifiers() | platform::HeldModifiers();
    if (keyEvent->key() == Qt::Key_M && held == Qt::ControlModifier) {
        OpenMatrix();
        return true;
    }
    if (UndoKey(keyEvent->key(), keyEvent->modifiers() | platform::HeldModifiers())) return true;
    return FormKeyDown(keyEvent->key());
}
