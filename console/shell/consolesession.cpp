// What the session routines ask of the window through the mixer model: the
// CRC message, shown over the desk once it is up.
#include "console/shell/consoleform.h"
#include "platform/messagebox.h"

void TConsoleForm::ShowBadCrc() {
    platform::ShowMessageBox({isVisible() ? this : nullptr,
                              QStringLiteral("Bad program CRC, program not loaded!"),
                              QStringLiteral("Mixquill Error"), QMessageBox::NoIcon,
                              QMessageBox::Ok});
}
