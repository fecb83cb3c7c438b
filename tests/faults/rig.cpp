/*
 * Drives a simulated interface daemon through a socket link with a tap in front, so a test can
 * strike a fault at one chosen request and then open or close the console window as a user would.
 * Connect rebuilds the link, tap and device list on every call, so a hook from an earlier Arm is
 * lost; Arm must therefore come after the Connect or OpenConsole it is meant for.
 * PrepareEarlierAndNewer and NameAtNextStart chain OpenConsole and CloseConsole to set up a saved
 * state and to read back what the next start shows.
 */
#include "tests/faults/rig.h"

#include "console/sessions/sessionfiles.h"
#include "console/shell/consoleform.h"

namespace faulttest {

using Clock = std::chrono::steady_clock;

// Passes a single interface name to the daemon; success and the error text are whatever the
// daemon's start reports.
bool Rig::Start(std::string& error) { return sim.Start({"cb8"}, error); }

CVelk1394* Rig::Connect() {
    // The console goes first because it was set up with a device and the list object from the old
    // list.
    console.reset();
    list.reset();
    // A reply that never comes fails the call after two seconds, not ten:
    // the link's own limit is for a real flash, these cases only need it
    // to be finite.
    socket = std::make_unique<driver::SocketLink>(sim.Directory(), std::chrono::seconds(2));
    tap = std::make_unique<testsupport::TapLink>(*socket);
    // The new tap carries no hooks, so any fault armed before is gone and the flag is cleared to
    // match.
    fired = false;
    list = std::make_unique<CVelk1394List>(*tap);
    return list->GetDevice(0);
}

void Rig::Arm(const wire::Op& op, int nth, std::function<void()> fault) {
    fired = false;
    // The hook always returns Pass, so the matched request still goes out after the fault has run
    // on the sending thread.
    tap->OnRequest([this, strike = testsupport::NthOf(op, nth), fault = std::move(fault)](
                       const testsupport::Request& r, std::vector<uint8_t>&, uint8_t*, uint32_t) {
        if (strike(r)) {
            fired = true;
            fault();
        }
        return testsupport::Verdict::Pass;
    });
}

TConsoleForm* Rig::OpenConsole() {
    CVelk1394* device = Connect();
    if (!device) return nullptr;
    console = std::make_unique<TConsoleForm>();
    // A failed Setup leaves no console, so the caller gets null exactly as when no device was
    // found.
    if (!console->Setup(device, list.get())) console.reset();
    return console.get();
}

std::chrono::milliseconds Rig::CloseConsole() {
    if (!console) return {};
    // Only the close itself is timed, not the reset that follows.
    const auto start = Clock::now();
    console->close();
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    console.reset();
    return spent;
}

QString Rig::EarlierFile() const {
    return QString::fromStdString((home.Path() / "earlier.CB8session").string());
}

bool Rig::PrepareEarlierAndNewer() {
    TConsoleForm* form = OpenConsole();
    if (!form) return false;
    form->Mixer().SetInputName(0, kEarlierName);
    form->MeterPing();  // a close stores the session only after an answered poll
    if (!form->SessionFiles()->SaveSessionFile(EarlierFile())) return false;
    CloseConsole();
    form = OpenConsole();
    if (!form) return false;
    char name[22] = {};
    form->Mixer().GetInputName(0, name);
    // The reopened console must show the name kept by the previous close, or the starting state
    // was not reached.
    if (std::string(name) != kEarlierName) return false;
    form->Mixer().SetInputName(0, kNewerName);
    form->MeterPing();
    return true;
}

std::string Rig::NameAtNextStart(int& badCrcBoxes) {
    // Counting before and after OpenConsole isolates this start: for example, 2 boxes before and 3
    // after gives 1.
    const int before = BoxesSaying(session::kBadCrcText);
    TConsoleForm* form = OpenConsole();
    badCrcBoxes = BoxesSaying(session::kBadCrcText) - before;
    if (!form) return "(no console)";
    char name[22] = {};
    form->Mixer().GetInputName(0, name);
    // Look-only is set before the close so that this probe does not store the session and change
    // what a later start sees.
    form->SetLookOnly(true);
    CloseConsole();
    return name;
}

int Rig::BoxesSaying(const char* text) const {
    int count = 0;
    // Every box since the rig was built is counted; the scoped answer replies Ok to each.
    for (const auto& request : boxes.Requests())
        if (request.text.contains(QString::fromLatin1(text))) ++count;
    return count;
}

}  // namespace faulttest
