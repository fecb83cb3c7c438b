// The coralsim program itself: it detaches only once it serves, stops on
// `ctl stop` and on SIGTERM with its sockets removed, and explains its
// command line.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/link/socket_protocol.h"
#include "sim_support.h"

namespace {

namespace sp = driver::sockproto;

struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Reads from the descriptor's current offset until read returns 0 or an error, appends each chunk,
// then closes the descriptor, so the caller must not use it again.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

// Forks and execs coralsim with CORALSIM_PATH as argv[0], with the child's stdout and stderr
// redirected to outFd and errFd. The parent gets the pid back without waiting and still owns both
// descriptors. The child exits with 127 when execv fails.
pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd) {
    std::vector<char*> argv;
    std::string program = CORALSIM_PATH;
    argv.push_back(program.data());
    // execv needs non-const char pointers, and data() on a const string gives const ones, so the
    // arguments are copied first.
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Runs coralsim to its end. Output goes through files, not pipes, so a
// daemon child that keeps them open cannot hold the test up.
Outcome Coralsim(const simtest::TempDir& dir, const std::vector<std::string>& args) {
    // Every call reuses the same two names in the temporary directory. O_TRUNC clears the previous
    // run's text, and O_RDWR lets the same descriptor be read back afterwards.
    const auto outPath = dir.Path() / "out.txt", errPath = dir.Path() / "err.txt";
    const int out = ::open(outPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = Spawn(args, out, err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome run;
    // A run that ends by a signal reports -1 rather than a status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(out, 0, SEEK_SET);
    ::lseek(err, 0, SEEK_SET);
    // After fork the child shares the file offsets, so its writes leave them at the end of the
    // file. The lseek calls above rewind them, or Drain would read nothing.
    run.out = Drain(out);
    run.err = Drain(err);
    return run;
}

// Waits (within a generous bound) for something the program does on its own.
template <typename Condition>
bool Eventually(Condition condition) {
    // 500 tries 10 ms apart bound the wait at about five seconds. One last check after the final
    // sleep decides the result.
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class SimProcessTest : public ::testing::Test {
protected:
    // In a test that already stopped its coralsim, this ctl stop finds nothing running and fails
    // with status 1, which is ignored.
    ~SimProcessTest() override {
        // Whatever a failed test left running.
        Coralsim(root, {"--dir", dir, "ctl", "stop"});
    }
    simtest::TempDir root;
    // The run directory holds the device sockets and coralsim.control. The state directory holds
    // each device's .flash file.
    std::string dir = (root.Path() / "run").string();
    std::string state = (root.Path() / "state").string();
};

TEST_F(SimProcessTest, DetachesOnceServingSoTheNextCommandFindsIt) {
    // Without --foreground, Coralsim returns once the starting process exits, and that process
    // must exit with status 0.
    const Outcome start = Coralsim(root, {"--dir", dir, "--state", state, "--model", "cb8", "--model", "cb12"});
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_NE(start.out.find("02-cb12 (CoralBeam12) at " + dir + "/02-cb12.sock"), std::string::npos);
    // No wait: the sockets were listening before the starter returned.
    const Outcome list = Coralsim(root, {"--dir", dir, "ctl", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // ctl list prints one line per device in the order the --model options gave them: name, model,
    // "plugged" and socket path.
    EXPECT_EQ(list.out, "01-cb8 cb8 plugged " + dir + "/01-cb8.sock\n02-cb12 cb12 plugged " + dir +
                            "/02-cb12.sock\n");
    EXPECT_TRUE(std::filesystem::exists(state + "/02-cb12.flash"));
    EXPECT_EQ(Coralsim(root, {"--dir", dir, "ctl", "stop"}).status, 0);
    // The control socket disappears after ctl stop has returned, so this is polled rather than
    // checked once.
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(dir + "/coralsim.control"); }));
    EXPECT_TRUE(sp::ListEndpoints(dir).empty());
}

TEST_F(SimProcessTest, ForegroundStopsCleanlyOnSigterm) {
    const int null = ::open("/dev/null", O_WRONLY);
    // Spawn is called directly because a foreground run never returns by itself. With no --model
    // it serves a single device.
    const pid_t pid = Spawn({"--dir", dir, "--state", state, "--foreground"}, null, null);
    ::close(null);
    ASSERT_TRUE(Eventually([&] { return sp::ListEndpoints(dir).size() == 1; }));
    // A listening device socket is not enough. The test waits until the control socket also
    // answers before it sends the signal.
    ASSERT_TRUE(Eventually([&] { return Coralsim(root, {"--dir", dir, "ctl", "list"}).status == 0; }));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // SIGTERM must leave no device sockets and no control socket behind.
    EXPECT_TRUE(sp::ListEndpoints(dir).empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/coralsim.control"));
}

TEST_F(SimProcessTest, CommandLineMistakesAndMissingSimulatorExplainThemselves) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{"--model", "cb16"}, 2, "unknown model \"cb16\""},
        {{"--frobnicate"}, 2, "unknown argument"},
        {{"--dir"}, 2, "--dir needs a value"},
        {{"--dir", "DIR", "ctl"}, 2, "ctl needs a command"},
        {{"--dir", "DIR", "ctl", "list"}, 1, "no coralsim is running in"},
    };
    for (const auto& c : cases) {
        // "DIR" becomes the fixture's run directory, where nothing is running, so ctl list there
        // fails.
        std::vector<std::string> args = c.args;
        for (std::string& arg : args)
            if (arg == "DIR") arg = dir;
        const Outcome run = Coralsim(root, args);
        // Command-line mistakes exit with 2. A valid command that finds no running coralsim exits
        // with 1.
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // --help writes to stdout, not stderr, and exits with 0.
    const Outcome help = Coralsim(root, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* topic : {"--foreground", "flash-read NAME ADDR COUNT", "busy NAME COUNT driver|result",
                              "clock-present", "trace NAME FILE|off", "power-cycle", "stop"})
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
}

}  // namespace
