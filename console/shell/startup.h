// The console's start: the interface list is built before any window, the
// interface enumerated last is taken, and the window is built for its
// model; every way it can end (no interface, a model this console does not
// know, a failed set-up, out of memory) is shown in a box and ends with
// exit code 0.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace driver {
class Link;
}
class TConsoleForm;

// Shows exceptions that leave an event handler instead of ending the
// program; running out of memory also ends the message loop.
class ConsoleApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

struct StartupOptions {
    // Set: the desk is set up, written to this PNG file and closed, with
    // nothing stored in flash or in the settings.
    QString screenshot;
    // Set: likewise, a picture of the settings dialog on its Clock page.
    QString settingsScreenshot;
    // Set: likewise, a picture of the matrix window opened over the desk.
    QString matrixScreenshot;
    // The matrix window opens with the desk.
    bool openMatrix = false;
    // Set: the OSC remote control for this run, "[ADDRESS:]PORT", instead
    // of what Mixquill.conf says.
    QString osc;
    // Set: the browser remote for this run, "[ADDRESS:]PORT".
    QString web;
    // Set: the MIDI surface and its MIDI system for this run (--midi,
    // --midi-api), instead of what Mixquill.conf says.
    QString midi;
    QString midiApi;
    bool TakesPicture() const {
        return !screenshot.isEmpty() || !settingsScreenshot.isEmpty() || !matrixScreenshot.isEmpty();
    }
    // Runs instead of the message loop once the window is up (tests).
    std::function<void(TConsoleForm&)> whileRunning;
};

inline constexpr const char* kNoInterfaceText = "No Velk FireWire Interfaces Detected  ";
inline constexpr const char* kNoInterfaceCaption = "VELK FireWire";
inline constexpr const char* kOutOfMemoryText = "The console was not able to allocate enough memory";

// Always 0, as the console's exit code is. A screenshot run shows no box:
// it prints what the box would say and gives 1 when no picture was written.
int RunConsole(driver::Link& link, const StartupOptions& options);

// The box of an exception that left an event handler or the set-up.
void ShowException(const std::exception& error);
void ShowOutOfMemory();
