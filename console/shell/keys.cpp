// Keys seen by the window before the focused control, and the displayed
// bus pair: Tab and Shift+Tab move the focus, F1 to F12 show a pair, 'A'
// keeps the window on top, 'F' saves the current session again (into the
// interface's flash when it came from there), Alt+F4 closes. Offline, the
// desk keeps its pair and saves nothing.
#include <QKeyEvent>

#include "console/controls/bmptabbar.h"
#include "console/sessions/flashsession.h"
#include "console/sessions/sessionfiles.h"
#include "console/shell/consoleform.h"
#include "platform/keystate.h"

void TConsoleForm::SelectBus(uint16_t bus) {
    if (bus >= model.busCount) return;
    tabBar->SetSelectedTab(bus / 2);
    for (int i = 0; i < model.inputStripCount; ++i) inputStrips[size_t(i)].SetDisplayedBus(bus);
    playbackStrips[0].SetDisplayedBus(bus);
    playbackStrips[1].SetDisplayedBus(uint16_t(bus + 1));
    masterSection->SetDisplayedBus(bus);
    mixer->SetDisplayedBus(bus);
}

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
            if (!mixer->SaveSessionToFlash(sessionRecord))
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

// Every key of the desk comes here first, whichever control has the focus;
// dialogs the desk opens keep their own keys.
bool TConsoleForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || closed) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
}
