// What the fault matrix runs against: a coralsim daemon of the test's own
// (in a private folder, its flash in a file there), reached through the
// socket link with a tap in front that strikes a fault at one exact
// request, and either the real console window
// or the updater's job on top. Settings, documents and every box the
// window shows stay inside the test.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "device/link/socket_link.h"
#include "device/velk1394.h"
#include "platform/messagebox.h"
#include "tests/shell/console_fixture.h"
#include "tests/support/tap_link.h"
#include "tests/tools/sim_daemon.h"

class TConsoleForm;

namespace faulttest {

inline constexpr const char* kInterface = "01-cb8";
inline constexpr const char* kEarlierName = "Earlier set";
inline constexpr const char* kNewerName = "Newer set";

class Rig {
public:
    // Starts the daemon; false (with the reason in `error`) when it cannot.
    bool Start(std::string& error);
    e2e::SimDaemon& Sim() { return sim; }
    // Runs `fault` once, just before the `nth` block request of `op`
    // (counted from 1) goes out, on the thread sending it: an unplug, a
    // power cycle, busy answers strike at one exact point of a sequence
    // (the 17th block of a flash store) instead of wherever a timer lands.
    // A new connection disarms it.
    void Arm(const wire::Op& op, int nth, std::function<void()> fault);
    bool Fired() const { return fired; }

    // A new device list through a fresh socket link and tap, as a program
    // starting now would make.
    CVelk1394* Connect();
    // The console window on the interface, as `mixquill` builds it.
    TConsoleForm* OpenConsole();
    TConsoleForm* Console() { return console.get(); }
    // Closes the window as the user does; how long the close took.
    std::chrono::milliseconds CloseConsole();

    // The state every case starts from: a session file and a flash session
    // holding "Earlier set" as the first input's name, and a running
    // console whose first input is named "Newer set".
    bool PrepareEarlierAndNewer();
    QString EarlierFile() const;

    // What a console starting now shows as the first input's name, and how
    // many "bad CRC" boxes its start-up showed. It stores nothing.
    std::string NameAtNextStart(int& badCrcBoxes);

    int BoxesSaying(const char* text) const;

private:
    shelltest::PrivateHome home;
    platform::ScopedMessageBoxAnswer boxes{
        [](const platform::MessageBoxRequest&) { return QMessageBox::Ok; }};
    e2e::SimDaemon sim;
    std::unique_ptr<driver::SocketLink> socket;
    std::unique_ptr<testsupport::TapLink> tap;
    std::atomic<bool> fired{false};
    std::unique_ptr<CVelk1394List> list;
    std::unique_ptr<TConsoleForm> console;
};

}  // namespace faulttest
