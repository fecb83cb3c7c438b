/*
 * Places the gang button at the model's rectangle and starts it engaged. It wraps a toggle handler
 * so the button's own click handling runs first and the handler hears the new state.
 */
#include "console/controls/gang.h"

#include "console/controls/consolehost.h"
#include "console/model/modelinfo.h"

TGang::TGang(QWidget* owner, IConsoleHost& host) : CBmpButton(owner) {
    const ModelRect& r = host.Model().gangButton;
    setGeometry(r.left, r.top, r.width, r.height);
    LoadSource("velkgangbutton");
    down = true;
}

void TGang::OnToggled(std::function<void(bool)> handler) {
    onClick = [this, handler = std::move(handler)] {
        ButtonOnClick();
        if (handler) handler(Engaged());
    };
}
