#include "platform/messagebox.h"

namespace platform {
namespace {
ScopedMessageBoxAnswer*& Current() {
    static ScopedMessageBoxAnswer* current = nullptr;
    return current;
}
}  // namespace

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request) {
    if (ScopedMessageBoxAnswer* answerer = Current()) {
        answerer->requests.push_back(request);
        return answerer->answer(request);
    }
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

ScopedMessageBoxAnswer::ScopedMessageBoxAnswer(MessageBoxAnswerer a)
    : answer(std::move(a)), previous(Current()) {
    Current() = this;
}

ScopedMessageBoxAnswer::~ScopedMessageBoxAnswer() { Current() = previous; }

}  // namespace platform
