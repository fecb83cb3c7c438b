// Mixquill, the CoralBeam mixer console.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/headless/headless.h"
#include "console/headless/shutdown.h"
#include "console/midi/midicontrol.h"
#include "console/remote/oscserver.h"
#include "console/shell/startup.h"
#include "device/link/link.h"
#include "platform/buildversion.h"
#include "platform/desktop.h"

namespace {

// Printed together with the help text, and again after an unknown option or a screenshot option
// given with --headless.
constexpr const char* kUsage =
    "Usage: mixquill [--osc [ADDRESS:]PORT] [--web [ADDRESS:]PORT] [--midi SURFACE] [--midi-api API] [--matrix]\n"
    "                [--screenshot FILE | --screenshot-settings FILE | --screenshot-matrix FILE | --quit]\n"
    "  or:  mixquill --headless [--osc [ADDRESS:]PORT] [--web [ADDRESS:]PORT] [--midi SURFACE] [--midi-api API]\n"
    "  or:  mixquill --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Mixquill: the mixer console of a CoralBeam interface (CB8 or CB12).\n"
    "\n"
    "Opens the desk of the interface found last and controls its whole mixer:\n"
    "every control reads the interface and writes each change at once. At close\n"
    "the channel names and gangs are stored in the interface's flash and the\n"
    "window's place in ~/.config/Velk/Mixquill.conf.\n"
    "\n"
    "  --screenshot FILE  set the desk up, write it as a PNG and end, storing\n"
    "                     nothing (works with QT_QPA_PLATFORM=offscreen)\n"
    "  --screenshot-settings FILE\n"
    "                     the same for the settings dialog, on its Clock page\n"
    "  --screenshot-matrix FILE\n"
    "                     the same for the matrix window (Ctrl+M)\n"
    "  --matrix           open the matrix window with the desk\n"
    "  --osc [ADDRESS:]PORT\n"
    "                     for this run, take OSC remote control on UDP PORT of\n"
    "                     ADDRESS (default 127.0.0.1); OSC has no authentication,\n"
    "                     so listen beyond the loopback address only on a\n"
    "                     network you trust\n"
    "  --web [ADDRESS:]PORT\n"
    "                     for this run, serve the mixer to browsers on TCP PORT\n"
    "                     of ADDRESS (default 127.0.0.1): a page and its\n"
    "                     WebSocket, reached through links with a token each\n"
    "                     (control, view, and a mix link per bus pair); there\n"
    "                     is no TLS, so listen beyond the loopback address only\n"
    "                     on a network you trust\n"
    "  --midi SURFACE     for this run, a MIDI surface: mackie (a Mackie Control\n"
    "                     surface: eight strips over the inputs of the pair\n"
    "                     shown), learn (any controller, its controls bound by\n"
    "                     MIDI learn) or off; through the virtual MIDI ports\n"
    "                     \"Mixquill Surface\", or the hardware port whose name\n"
    "                     contains Port of the [Midi] group of Mixquill.conf\n"
    "  --midi-api API     for this run, the MIDI system: alsa (the ALSA\n"
    "                     sequencer, the default) or jack\n"
    "  --headless         run the mixer with no display and no window: wait for\n"
    "                     an interface, keep its mix with the remote control as\n"
    "                     configured, log one line per event on standard error,\n"
    "                     and store the session in the interface's flash when\n"
    "                     closed\n"
    "  --quit             close every running console or headless mixer of this\n"
    "                     user as its own close would, and wait until they have\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "The OSC remote control is off unless --osc, or OscPort in the [Remote] group\n"
    "of Mixquill.conf (the remote-control window writes it), turns it on; the\n"
    "browser remote likewise by --web or WebPort, and --headless prints its links.\n"
    "MIDI is off unless --midi, or Surface in the [Midi] group (with Port, Api and\n"
    "the learnt Bindings), turns it on; with no MIDI system it says so in one\n"
    "line and the console runs without.\n"
    "\n"
    "SIGTERM, SIGINT and SIGHUP close the console the same way. The interfaces\n"
    "are found where coralsim serves them: $CORALBEAM_DEVICE_DIR, else\n"
    "$XDG_RUNTIME_DIR/coralbeam, else /tmp/coralbeam-UID.\n";

// Exits with 1 both when the query fails (a negative count, with the error text printed) and when
// no console was asked to close. Exits with 0 only when at least one was asked.
int Quit(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const int asked = QuitRunningConsoles(error);
    if (asked < 0) {
        std::fprintf(stderr, "mixquill: %s\n", qPrintable(error));
        return 1;
    }
    if (asked == 0) {
        std::fprintf(stderr, "mixquill: no console is running\n");
        return 1;
    }
    return 0;
}

// Only the remote and MIDI settings are passed to headless mode. main has already refused the
// picture options before this is called.
int Headless(int argc, char** argv, const StartupOptions& startup) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("CoralBeam console"));
    HeadlessOptions options;
    options.osc = startup.osc;
    options.midi = startup.midi;
    options.midiApi = startup.midiApi;
    options.web = startup.web;
    return RunHeadless(driver::DefaultLink(), options);
}

}  // namespace

int main(int argc, char** argv) {
    StartupOptions options;
    bool headless = false;
    // Arguments are handled left to right. --help, --version and --quit end the parsing as soon as
    // they are reached, so "--bogus --help" fails as an unknown option, while "--help --bogus"
    // prints the help.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (!std::strcmp(arg, "--version")) {
            std::printf("mixquill %s\n", qPrintable(platform::BuildVersion()));
            return 0;
        }
        if (!std::strcmp(arg, "--quit")) return Quit(argc, argv);
        if (!std::strcmp(arg, "--headless")) {
            headless = true;
            continue;
        }
        // A value-taking option given as the last argument fails the `i + 1 < argc` test and falls
        // through to the unknown-option error.
        if (!std::strcmp(arg, "--web") && i + 1 < argc) {
            std::string address;
            uint16_t port = 0;
            // The value is parsed only to check it, and the address and port found are discarded.
            // Port 0 is refused. For example, "--web 8080" passes with the default address, while
            // "--web 0" exits with 2.
            if (!remote::ParseListen(argv[i + 1], "127.0.0.1", address, port) || port == 0) {
                std::fprintf(stderr, "mixquill: --web takes [ADDRESS:]PORT, a numeric address and a port 1-65535, not %s\n",
                             argv[i + 1]);
                return 2;
            }
            // `++i` consumes the value, so the loop's own increment moves past it. Only the raw
            // text is stored.
            options.web = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!std::strcmp(arg, "--osc") && i + 1 < argc) {
            std::string address;
            uint16_t port = 0;
            if (!remote::ParseListen(argv[i + 1], "127.0.0.1", address, port) || port == 0) {
                std::fprintf(stderr, "mixquill: --osc takes [ADDRESS:]PORT, a numeric address and a port 1-65535, not %s\n",
                             argv[i + 1]);
                return 2;
            }
            options.osc = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!std::strcmp(arg, "--midi") && i + 1 < argc) {
            midi::SurfaceMode mode;
            // The parsed mode is thrown away. This only rejects anything other than the accepted
            // surface words.
            if (!midi::ParseMode(QString::fromLocal8Bit(argv[i + 1]), mode)) {
                std::fprintf(stderr, "mixquill: --midi takes mackie, learn or off, not %s\n", argv[i + 1]);
                return 2;
            }
            options.midi = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!std::strcmp(arg, "--midi-api") && i + 1 < argc) {
            midi::Api api;
            if (!midi::ParseApi(QString::fromLocal8Bit(argv[i + 1]), api)) {
                std::fprintf(stderr, "mixquill: --midi-api takes alsa or jack, not %s\n", argv[i + 1]);
                return 2;
            }
            options.midiApi = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        // Screenshot paths are taken as given. Nothing here checks that they can be written.
        if (!std::strcmp(arg, "--screenshot") && i + 1 < argc) {
            options.screenshot = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!std::strcmp(arg, "--screenshot-matrix") && i + 1 < argc) {
            options.matrixScreenshot = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!std::strcmp(arg, "--matrix")) {
            options.openMatrix = true;
            continue;
        }
        if (!std::strcmp(arg, "--screenshot-settings") && i + 1 < argc) {
            options.settingsScreenshot = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        // Usage errors exit with 2, which keeps them apart from the runtime failures that exit
        // with 1.
        std::fprintf(stderr, "mixquill: unknown option %s\n%s", arg, kUsage);
        return 2;
    }
    // This is checked after the whole command line is parsed, so --headless may come before or
    // after the other options.
    if (headless) {
        // Any option that TakesPicture counts conflicts with headless mode and is refused with a
        // usage error.
        if (options.TakesPicture()) {
            std::fprintf(stderr, "mixquill: --headless draws nothing: no --screenshot with it\n%s", kUsage);
            return 2;
        }
        return Headless(argc, argv, options);
    }
    // Checked before any GUI application object is made. The message points to the offscreen
    // platform, which lets --screenshot work without a display.
    if (!platform::HasDisplay()) {
        std::fputs("mixquill: no display (DISPLAY and WAYLAND_DISPLAY are not set): run it in a "
                   "desktop session, or write a picture of the desk with "
                   "QT_QPA_PLATFORM=offscreen mixquill --screenshot desk.png\n",
                   stderr);
        return 1;
    }
    ConsoleApplication app(argc, argv);
    // Ties the window to its desktop entry (the task bar's icon and name);
    // the ID comes with the desktop files (packaging/CMakeLists.txt).
    QGuiApplication::setDesktopFileName(QStringLiteral(CORALBEAM_DESKTOP_ID));
    // The console's own exit status becomes the process's exit code.
    return RunConsole(driver::DefaultLink(), options);
}
