// Flintmend: brings the firmware of the one connected CoralBeam interface
// up to date from an image list.
#include <QApplication>

#include "device/driver/link.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/mainform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(msg::kAppTitle);
    Tmainform mainform(app.arguments().mid(1), driver::DefaultLink());
    mainform.show();
    return app.exec();
}
