#include "platform/dialogs.h"

#include <QCursor>
#include <QTimer>

namespace platform {
namespace {
ScopedDialogAnswer*& Current() {
    static ScopedDialogAnswer* current = nullptr;
    return current;
}
}  // namespace

void CentreOnPointer(QWidget& dialog) {
    const QPoint pointer = QCursor::pos();
    const QSize size = dialog.size();
    // The dialog's own area is centred; its frame, not known before it is
    // shown, lies around it.
    dialog.setGeometry(pointer.x() - size.width() / 2, pointer.y() - size.height() / 2,
                       size.width(), size.height());
}

int ExecModal(QDialog& dialog) {
    ScopedDialogAnswer* answerer = Current();
    if (answerer) {
        QTimer::singleShot(0, &dialog, [answerer, &dialog] {
            ++answerer->answered;
            answerer->answer(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
    }
    return dialog.exec();
}

ScopedDialogAnswer::ScopedDialogAnswer(DialogAnswerer a)
    : answer(std::move(a)), previous(Current()) {
    Current() = this;
}

ScopedDialogAnswer::~ScopedDialogAnswer() { Current() = previous; }

}  // namespace platform
