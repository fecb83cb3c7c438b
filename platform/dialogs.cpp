#include "platform/dialogs.h"

#include <QCursor>
#include <QTimer>

namespace platform {
namespace {
Override<DialogAnswerer>& Answerer() {
    static Override<DialogAnswerer> slot;
    return slot;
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
    if (DialogAnswerer* answer = Answerer().Installed()) {
        QTimer::singleShot(0, &dialog, [answer, &dialog] {
            (*answer)(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
    }
    return dialog.exec();
}

ScopedDialogAnswer::ScopedDialogAnswer(DialogAnswerer a)
    : answer(std::move(a)), scope(Answerer(), [this](QDialog& dialog) {
          ++answered;
          answer(dialog);
      }) {}

}  // namespace platform
