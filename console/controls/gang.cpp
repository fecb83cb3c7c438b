#include "console/controls/gang.h"

#include "console/controls/consolehost.h"
#include "console/shell/modelinfo.h"

TGang::TGang(QWidget* owner, IConsoleHost& host) : CBmpButton(owner) {
    const ModelRect& r = host.Model().gangButton;
    setGeometry(r.left, r.top, r.width, r.height);
    LoadSource("velkgangbutton");
    down = true;
}
