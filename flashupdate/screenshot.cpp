#include "flashupdate/screenshot.h"

#include <QCoreApplication>
#include <cstdio>

#include "flashupdate/mainform.h"
#include "platform/messagebox.h"

int WriteUpdaterScreenshot(const QStringList& arguments, driver::Link& link, const QString& file) {
    // Nobody is there to press OK: a box is told on stderr instead.
    platform::ScopedMessageBoxAnswer boxes([](const platform::MessageBoxRequest& box) {
        std::fprintf(stderr, "flintmend: %s\n", qPrintable(QString(box.text).replace('\n', ' ')));
        return QMessageBox::Ok;
    });
    // Auto mode's restart prompt would repeat until someone switches the
    // interface off and on: the update is started as Begin starts it.
    QStringList once = arguments;
    const bool update = once.removeAll(QStringLiteral("auto")) > 0;
    Tmainform form(once, link);
    form.show();
    // The window looks for the interface from its event loop once shown:
    // it then holds one, or has closed after its box.
    while (form.Device() == nullptr && form.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (form.Device() == nullptr) return 1;
    if (update) {
        form.beginbtnClick();
        while (form.WorkerRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    if (!form.grab().save(file, "PNG")) {
        std::fprintf(stderr, "flintmend: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
