#include "tools/coralctl/interrupt.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#endif

#include "tools/coralctl/session.h"

namespace coralctl {

namespace {

#ifdef _WIN32
// Runs on a thread of its own that the system starts; TRUE keeps the
// default handler (which ends the process) from running.
BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    InterruptRequested().store(true);
    return TRUE;
}
#else
void OnInterrupt(int) { InterruptRequested().store(true); }
#endif

}  // namespace

bool CatchInterrupt() {
#ifdef _WIN32
    return SetConsoleCtrlHandler(OnControl, TRUE) != FALSE;
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0;
#endif
}

}  // namespace coralctl
