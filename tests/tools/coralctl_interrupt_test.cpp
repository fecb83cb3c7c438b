// Ctrl+C while coralctl watches: with the handler in place it sets the
// flag the watch loop polls instead of ending the program.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tools/coralctl/interrupt.h"
#include "tools/coralctl/session.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

TEST(CatchInterrupt, CtrlCSetsTheFlagAndTheProgramGoesOn) {
    coralctl::InterruptRequested().store(false);
    ASSERT_TRUE(coralctl::CatchInterrupt());
#ifdef _WIN32
    // To every process of this console, this one included; the handler runs
    // on a thread the system starts. A test run without a console gets one.
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) &&
        !(AllocConsole() && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)))
        GTEST_SKIP() << "no console to send Ctrl+C to";
#else
    ASSERT_EQ(0, std::raise(SIGINT));
#endif
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!coralctl::InterruptRequested().load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(coralctl::InterruptRequested().load());
    coralctl::InterruptRequested().store(false);
}

}  // namespace
