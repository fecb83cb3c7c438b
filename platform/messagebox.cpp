/*
 * Shows a modal QMessageBox for a request, unless a ScopedMessageBoxAnswer is alive. In that case
 * its answerer records the request and picks the button, and no window opens.
 */
#include "platform/messagebox.h"

namespace platform {
namespace {
Override<MessageBoxAnswerer>& Answerer() {
    static Override<MessageBoxAnswerer> slot;
    return slot;
}
}  // namespace

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request) {
    if (MessageBoxAnswerer* answer = Answerer().Installed()) return (*answer)(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
    // For a box built from standard buttons, exec returns the chosen button's StandardButton value
    // as an int, so the cast gives that value back.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

ScopedMessageBoxAnswer::ScopedMessageBoxAnswer(MessageBoxAnswerer a)
    : answer(std::move(a)), scope(Answerer(), [this](const MessageBoxRequest& request) {
          requests.push_back(request);
          return answer(request);
      }) {}

}  // namespace platform
