// Closing, in its order: the engine stops its poll and stores the session
// in the interface's flash when the interface is online and still answered
// (and answers every request of the capture), then the window's settings
// are written. Every way of closing comes here: the title bar,
// Alt+F4, a signal and `mixquill --quit`.
#include <QCloseEvent>

#include "console/sessions/flashsession.h"
#include "console/shell/consoleform.h"
#include "console/shell/settingsstore.h"

void TConsoleForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TConsoleForm::FormClose() {
    if (closed) return;
    closed = true;
    if (!engineOwned) return;
    engineOwned->Close(!lookOnly && layout);
    if (lookOnly || !layout) return;
    SettingsStore(model.name).Write({pos(), mixer->DisplayedBus(), alwaysOnTop, CurrentSessionName()});
}
