// mixquill --headless: the engine with no display and no window. It waits
// for an interface, keeps its mix with the remotes as Mixquill.conf (or
// --osc, --midi, --web) turns them on, logs one line per event on standard error, and on
// SIGTERM, SIGINT, SIGHUP or `mixquill --quit` stores the session in the
// interface's flash as the console's close does.
#pragma once

#include <QString>
#include <functional>

namespace driver {
class Link;
}
namespace engine {
class Engine;
}

struct HeadlessOptions {
    // Set: the OSC remote control for this run, "[ADDRESS:]PORT", instead
    // of what Mixquill.conf says.
    QString osc;
    // Set: the MIDI surface ("off", "mackie", "learn") and its MIDI system
    // ("alsa", "jack") for this run, instead of what Mixquill.conf says.
    QString midi;
    QString midiApi;
    // Set: the browser remote for this run, "[ADDRESS:]PORT", instead of
    // what Mixquill.conf says.
    QString web;
    // How often the device list is looked at while no interface is taken.
    int lookIntervalMs = 500;
    // Called once the engine runs on an interface (tests).
    std::function<void(engine::Engine&)> onStarted;
};

// Runs in the QCoreApplication the caller made until a close request;
// returns the exit code (0).
int RunHeadless(driver::Link& link, const HeadlessOptions& options);
