// Flintmend: brings the firmware of the one connected CoralBeam interface
// up to date from an image list.
#include <QApplication>
#include <exception>

#include "device/driver/link.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/mainform.h"
#include "platform/messagebox.h"

namespace {

// An exception that leaves a handler is shown in a box and the program
// goes on, instead of ending it.
class FlintmendApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            platform::MessageBoxRequest box;
            box.caption = msg::kAppTitle;
            box.text = QString::fromUtf8(e.what());
            box.icon = QMessageBox::Critical;
            platform::ShowMessageBox(box);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    FlintmendApp app(argc, argv);
    // The title as the application name: a display name would be added to
    // every caption the window system draws, the boxes' included.
    QCoreApplication::setApplicationName(msg::kAppTitle);
    Tmainform mainform(app.arguments().mid(1), driver::DefaultLink());
    mainform.show();
    return app.exec();
}
