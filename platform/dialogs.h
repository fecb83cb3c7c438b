// Modal dialogs as the console shows them: centred on the mouse pointer and
// run in their own event loop. A test installs an answerer that acts on the
// real dialog from inside that loop, with real events, and closes it.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/testoverride.h"

namespace platform {

// Places `dialog` so that its centre lies on the mouse pointer: left edge at
// the pointer's x minus half the width, top at its y minus half the height.
void CentreOnPointer(QWidget& dialog);

// Shows `dialog` modally and returns its result (QDialog::Accepted or
// Rejected).
int ExecModal(QDialog& dialog);

using DialogAnswerer = std::function<void(QDialog&)>;

// While alive, every ExecModal runs `answer` on the open dialog inside the
// modal loop; a dialog the answerer leaves open is rejected, so a test
// never hangs. Counts the dialogs it answered.
class ScopedDialogAnswer {
public:
    explicit ScopedDialogAnswer(DialogAnswerer answer);

    int Answered() const { return answered; }

private:
    DialogAnswerer answer;
    int answered = 0;
    Override<DialogAnswerer>::Scope scope;
};

}  // namespace platform
