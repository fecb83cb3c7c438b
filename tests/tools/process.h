// Running the real programs from the tests: a command to its end with its
// output captured, or a daemon in the background that is always stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testproc {

using Env = std::vector<std::string>;  // "NAME=value" added to this process's environment

struct Result {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs `argv` to its end with stdout and stderr captured. A program still
// running after `limit` is killed (a hung tool must not hang the suite).
Result Run(const std::vector<std::string>& argv, const Env& env = {},
           std::chrono::milliseconds limit = std::chrono::seconds(30));

// A program in the background with its output in a log file. It dies with
// the test process, and Stop() (also run by the destructor) ends it.
class Daemon {
public:
    Daemon() = default;
    ~Daemon() { Stop(); }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool Start(const std::vector<std::string>& argv, const Env& env,
               const std::filesystem::path& log, std::string& error);
    // SIGTERM, then SIGKILL if it has not ended within a few seconds.
    void Stop();
    // SIGKILL at once, as a crash would end it.
    void Kill();
    bool Alive();
    pid_t Pid() const { return pid; }

private:
    bool Reap(std::chrono::milliseconds limit);
    pid_t pid = -1;
};

// Polls `condition` every 10 ms until it holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

using testsupport::TempDir;

}  // namespace testproc
