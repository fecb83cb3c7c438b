// Flintmend: brings the firmware of the one connected CoralBeam interface
// up to date from an image list.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "device/link/link.h"
#include "flashupdate/commandline.h"
#include "flashupdate/core/imageformat.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/mainform.h"
#include "flashupdate/screenshot.h"
#include "platform/buildversion.h"
#include "platform/desktop.h"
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

// The sample's images are named relative to its list, and the window opens
// them from the current folder, as it does for any update.
bool EnterSampleFolder() {
    const std::filesystem::path folder = flintmend::SampleFolder();
    std::error_code error;
    if (!folder.empty()) std::filesystem::current_path(folder, error);
    if (folder.empty() || error) {
        std::fprintf(stderr, "flintmend: the sample update is not beside the program "
                             "(firmware/ in ../share/coralbeam or the program's folder)\n");
        return false;
    }
    return true;
}

// What the window takes: the line once Qt has taken its own options
// (-platform, -style, ...) off it, without Flintmend's.
QStringList WindowArguments(const flintmend::CommandLine& line) {
    QStringList arguments;
    if (line.sample) arguments << QString::fromLatin1(imagefmt::kDefaultListName);
    std::vector<std::string> words;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) words.push_back(arg.toStdString());
    flintmend::CommandLine left;
    std::string error;
    flintmend::ParseCommandLine(words, left, error);
    for (const std::string& arg : left.rest) arguments << QString::fromStdString(arg);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    flintmend::CommandLine line;
    std::string error;
    if (!flintmend::ParseCommandLine({argv + 1, argv + argc}, line, error)) {
        std::fprintf(stderr, "flintmend: %s\n%s", error.c_str(), flintmend::kUsage);
        return 2;
    }
    if (line.help) {
        std::fputs(flintmend::HelpText(flintmend::SampleFolder()).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("flintmend %s\n", qPrintable(platform::BuildVersion()));
        return 0;
    }
    // A picture named relative to where the user stands, not to the sample.
    if (!line.screenshot.empty()) line.screenshot = std::filesystem::absolute(line.screenshot).string();
    if (line.sample && !EnterSampleFolder()) return 1;
    if (!platform::HasDisplay()) {
        std::fputs("flintmend: no display (DISPLAY and WAYLAND_DISPLAY are not set): run it in a "
                   "desktop session\n",
                   stderr);
        return 1;
    }
    FlintmendApp app(argc, argv);
    // Ties the window to its desktop entry (the task bar's icon and name);
    // the ID comes with the desktop files (packaging/CMakeLists.txt).
    QGuiApplication::setDesktopFileName(QStringLiteral(CORALBEAM_DESKTOP_ID));
    // The title as the application name: a display name would be added to
    // every caption the window system draws, the boxes' included.
    QCoreApplication::setApplicationName(msg::kAppTitle);
    const QStringList arguments = WindowArguments(line);
    if (!line.screenshot.empty())
        return WriteUpdaterScreenshot(arguments, driver::DefaultLink(),
                                      QString::fromLocal8Bit(line.screenshot.c_str()));
    Tmainform mainform(arguments, driver::DefaultLink());
    mainform.show();
    return app.exec();
}
