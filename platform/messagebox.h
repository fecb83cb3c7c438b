// Message boxes of the programs. The owner may be null (a box with no owner
// window, shown before any window exists). A test installs an answerer that
// sees what the box would have said and chooses the button.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <vector>

#include "platform/testoverride.h"

namespace platform {

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Shows the box modally and returns the button chosen.
QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request);

using MessageBoxAnswerer = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// While alive, ShowMessageBox shows nothing and returns the answerer's
// choice; every request is kept for the test to inspect.
class ScopedMessageBoxAnswer {
public:
    explicit ScopedMessageBoxAnswer(MessageBoxAnswerer answer);

    const std::vector<MessageBoxRequest>& Requests() const { return requests; }

private:
    MessageBoxAnswerer answer;
    std::vector<MessageBoxRequest> requests;
    Override<MessageBoxAnswerer>::Scope scope;
};

}  // namespace platform
