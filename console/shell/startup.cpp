#include "console/shell/startup.h"

#include "console/web/weblinks.h"

#include <QFontMetrics>
#include <QImage>
#include <QTabWidget>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "console/controls/artwork.h"
#include "console/engine/remotecontrol.h"
#include "console/matrix/matrixwindow.h"
#include "console/shell/consoleform.h"
#include "console/headless/shutdown.h"
#include "device/velk1394.h"
#include "console/settings/settingsdialog.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"

namespace {

void ShowNoInterface() {
    platform::ShowMessageBox({nullptr, QString::fromLatin1(kNoInterfaceText),
                              QString::fromLatin1(kNoInterfaceCaption), QMessageBox::Warning,
                              QMessageBox::Ok});
}

std::unique_ptr<CVelk1394List> BuildList(driver::Link& link) {
    try {
        return std::make_unique<CVelk1394List>(link);
    } catch (const std::exception&) {
        return nullptr;
    }
}

int WriteScreenshot(TConsoleForm& form, const QString& file) {
    form.SetLookOnly(true);
    form.MeterPing();
    const bool written = form.grab().save(file, "PNG");
    if (!written) std::fprintf(stderr, "mixquill: cannot write %s\n", qPrintable(file));
    form.close();
    return written ? 0 : 1;
}

// The dialog as the settings button opens it, on the page that shows the
// most of the interface: clock sources with their lamps and the rates.
int WriteSettingsScreenshot(TConsoleForm& form, const QString& file) {
    form.SetLookOnly(true);
    bool written = false;
    platform::ScopedDialogAnswer answer([&](QDialog& dialog) {
        if (auto* pages = dialog.findChild<QTabWidget*>())
            pages->setCurrentIndex(TSettingsDialog::kClockPage);
        form.MeterPing();  // lights the lamps of the sources present
        written = dialog.grab().save(file, "PNG");
        dialog.reject();
    });
    form.SettingsButtonClick();
    if (!written) std::fprintf(stderr, "mixquill: cannot write %s\n", qPrintable(file));
    form.close();
    return written ? 0 : 1;
}

// The matrix window as Ctrl+M opens it, made large enough to show every
// cell without scrolling.
int WriteMatrixScreenshot(TConsoleForm& form, const QString& file) {
    form.SetLookOnly(true);
    bool written = false;
    if (matrix::MatrixWindow* window = form.OpenMatrix()) {
        window->FitWholeGrid();
        QCoreApplication::processEvents();
        written = window->grab().save(file, "PNG");
    }
    if (!written) std::fprintf(stderr, "mixquill: cannot write %s\n", qPrintable(file));
    form.close();
    return written ? 0 : 1;
}

// The remote control as Mixquill.conf or --osc asks; a port that cannot be
// had is one line on the error stream, and the console runs without it.
void StartRemote(TConsoleForm& form, const StartupOptions& options) {
    const RemoteSettings settings = RemoteSettingsForRun(options.osc);
    if (settings.port == 0) return;
    QString error;
    if (!form.StartRemote(settings.address, settings.port, error))
        std::fprintf(stderr, "mixquill: no OSC remote control: %s\n", qPrintable(error));
}

// The MIDI surface as Mixquill.conf or --midi asks; no MIDI system is one
// line on the error stream, and the console runs without it.
void StartMidi(TConsoleForm& form, const StartupOptions& options) {
    const midi::MidiSettings settings = midi::MidiSettingsForRun(options.midi, options.midiApi);
    if (settings.mode == midi::SurfaceMode::Off) return;
    QString error;
    if (!form.Midi().Start(form.Engine(), settings, error)) std::fprintf(stderr, "mixquill: %s\n", qPrintable(error));
}

// The browser remote as Mixquill.conf or --web asks, as the OSC one.
void StartWeb(TConsoleForm& form, const StartupOptions& options) {
    const web::WebSettings settings = web::WebSettingsForRun(options.web);
    if (settings.port == 0) return;
    QString error;
    if (!form.Engine().StartWeb(settings.address, settings.port, error))
        std::fprintf(stderr, "mixquill: no browser remote: %s\n", qPrintable(error));
}

// Steps run inside the exception guard: the window made, set up and run.
int RunWindow(CVelk1394& device, CVelk1394List& list, const StartupOptions& options) {
    QCoreApplication::setApplicationName(QStringLiteral("CoralBeam console"));
    TConsoleForm form;
    if (!form.Setup(&device, &list)) {
        ShowNoInterface();
        return options.TakesPicture() ? 1 : 0;
    }
    if (!options.screenshot.isEmpty()) return WriteScreenshot(form, options.screenshot);
    if (!options.settingsScreenshot.isEmpty())
        return WriteSettingsScreenshot(form, options.settingsScreenshot);
    if (!options.matrixScreenshot.isEmpty()) return WriteMatrixScreenshot(form, options.matrixScreenshot);
    StartRemote(form, options);
    if (options.openMatrix) form.OpenMatrix();
    StartMidi(form, options);
    StartWeb(form, options);
    ShutdownListener shutdown([&form] { form.close(); });
    QString error;
    if (!shutdown.Listen(error))
        std::fprintf(stderr, "mixquill: mixquill --quit cannot reach this console: %s\n",
                     qPrintable(error));
    if (options.whileRunning)
        options.whileRunning(form);
    else
        QApplication::exec();
    return 0;
}

}  // namespace

bool ConsoleApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
        QCoreApplication::exit(0);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

void ShowException(const std::exception& error) {
    platform::ShowMessageBox({nullptr, QString::fromUtf8(error.what()),
                              QCoreApplication::applicationName(), QMessageBox::Critical,
                              QMessageBox::Ok});
}

void ShowOutOfMemory() {
    platform::ShowMessageBox({nullptr, QString::fromLatin1(kOutOfMemoryText),
                              QStringLiteral("Mixquill Error"), QMessageBox::NoIcon,
                              QMessageBox::Ok});
}

namespace {

// The system's fonts are read at their first use, which costs more than the
// rest of the window's making. The desk measures no text before its first
// paint, so they are read on a thread of their own while the interface
// answers the set-up's requests; the first paint waits for them if it must.
class FontWarmUp {
public:
    FontWarmUp()
        : thread([] { QFontMetrics(artwork::ConsoleFont(12)).horizontalAdvance(QStringLiteral("-128")); }) {}
    ~FontWarmUp() { thread.join(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread;
};

}  // namespace

int RunConsole(driver::Link& link, const StartupOptions& options) {
    const FontWarmUp fonts;
    // A picture is taken where nobody may be there to press OK: the boxes
    // go to the error stream and the run fails.
    std::optional<platform::ScopedMessageBoxAnswer> printBoxes;
    if (options.TakesPicture())
        printBoxes.emplace([](const platform::MessageBoxRequest& box) {
            std::fprintf(stderr, "mixquill: %s\n", qPrintable(box.text.trimmed()));
            return QMessageBox::Ok;
        });
    const int failed = options.TakesPicture() ? 1 : 0;
    std::unique_ptr<CVelk1394List> list = BuildList(link);
    if (!list || list->Count() == 0) {
        ShowNoInterface();
        return failed;
    }
    int code = 0;
    try {
        code = RunWindow(*list->GetDevice(0), *list, options);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
    } catch (const std::exception& error) {
        ShowException(error);
    }
    // The list goes last: it closes the interface.
    list.reset();
    return code;
}
