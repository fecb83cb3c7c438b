// How long the console takes to be live again after its interface comes
// back: from the moment `coralsim ctl replug` (or `power-cycle`) has
// returned to the first answered meter poll of the window, median of ten,
// against the console's own poll period. The CB12 console runs in this
// process on a coralsim daemon of its own.
//
//   bench_reconnect [--samples N]
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/shell/consoleform.h"
#include "console/shell/startup.h"
#include "device/link/socket_link.h"
#include "tests/tools/sim_daemon.h"

namespace {

// Runs the window's events until `done` or `limitMs` passed; the time
// taken in milliseconds, or -1 at the limit.
template <class Done>
double RunUntil(Done done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 10;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--samples") == 0) samples = std::max(1, std::atoi(argv[i + 1]));
    e2e::SimDaemon daemon;
    std::string error;
    if (!daemon.Start({"cb12"}, error)) {
        std::fprintf(stderr, "coralsim did not start: %s\n", error.c_str());
        return 1;
    }
    const std::string home = (daemon.Scratch() / "home").string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ConsoleApplication app(argc, argv);
    driver::SocketLink link(daemon.Directory());
    int failures = 0;
    StartupOptions options;
    options.whileRunning = [&](TConsoleForm& console) {
        console.SetLookOnly(true);
        struct Way {
            const char* name;
            std::vector<std::string> away, back;
        };
        const Way ways[] = {{"replug", {"unplug", "01-cb12"}, {"replug", "01-cb12"}},
                            {"power cycle", {}, {"power-cycle", "01-cb12"}}};
        for (const Way& way : ways) {
            std::vector<double> latencies;
            for (int i = 0; i < samples; ++i) {
                if (!way.away.empty()) {
                    daemon.Ctl(way.away);
                    if (RunUntil([&] { return !console.Online(); }, 5000) < 0) ++failures;
                }
                const int32_t polled = console.MeterTick();
                daemon.Ctl(way.back);
                // A power cycle is seen as three unanswered polls first.
                const double ms = RunUntil(
                    [&] {
                        return console.Online() && console.LastMeters() &&
                               console.MeterTick() != polled;
                    },
                    5000);
                if (ms < 0) {
                    ++failures;
                    continue;
                }
                latencies.push_back(ms);
                RunUntil([] { return false; }, 120);  // a few polls at rest
            }
            if (latencies.empty()) continue;
            std::printf("%s to the first answered meter poll, median of %zu: %.1f ms "
                        "(min %.1f, max %.1f); one poll period %d ms, ratio %.2f\n",
                        way.name, latencies.size(), Median(latencies),
                        *std::min_element(latencies.begin(), latencies.end()),
                        *std::max_element(latencies.begin(), latencies.end()),
                        TConsoleForm::kMeterIntervalMs,
                        Median(latencies) / TConsoleForm::kMeterIntervalMs);
        }
        console.close();
    };
    RunConsole(link, options);
    if (failures) std::fprintf(stderr, "%d reconnects did not happen within 5 s\n", failures);
    return failures ? 1 : 0;
}
