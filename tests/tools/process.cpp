/*
 * Starts child programs with fork and execve for the tests, either running one to its end with
 * stdout and stderr read through pipes under a deadline, or leaving one in the background writing
 * to a log. ExecImage prepares argv and the merged environment before fork, so the child only
 * redirects descriptors and execs; ExecChild serves both Run and Daemon::Start. Daemon keeps the
 * child's pid as its only state and sets it to -1 once the child is reaped, after which Stop, Kill
 * and Alive do nothing. WaitFor is the polling loop behind Daemon::Reap and callers' readiness
 * checks.
 */
#include "tests/tools/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace testproc {
namespace {

using Clock = std::chrono::steady_clock;

// Everything exec needs, built before fork: the child may only call
// async-signal-safe functions.
struct ExecImage {
    // Owns the environment strings that envp points into; argv points into the caller's args,
    // which must outlive the image.
    std::vector<std::string> envStrings;
    std::vector<char*> argv;
    std::vector<char*> envp;

    ExecImage(const std::vector<std::string>& args, const Env& env) {
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool replaced = false;
            // Compares "NAME=" prefixes, so an inherited HOME=/a is dropped when env holds
            // HOME=/b, and the new value appears once, after the inherited ones.
            for (const std::string& add : env)
                replaced |= entry.substr(0, entry.find('=') + 1) == add.substr(0, add.find('=') + 1);
            if (!replaced) envStrings.emplace_back(entry);
        }
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        // The pointers are taken only after envStrings is complete, since any later growth could
        // move the string data they point to.
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

[[noreturn]] void ExecChild(const ExecImage& image, int in, int out, int err) {
    // The child gets SIGKILL when the thread that forked it ends, so an aborted test run leaves no
    // child program running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // argv[0] is used as a path, with no PATH search. The pipes and files were opened with
    // O_CLOEXEC, so after the dup2 calls only descriptors 0 to 2 carry them across the exec.
    execve(image.argv[0], image.argv.data(), image.envp.data());
    // Reached only when execve fails; _exit skips the atexit handlers and stdio buffers inherited
    // from the test process, and Run reports exit code 127.
    _exit(127);
}

// One read per call: data is appended, while end of file or a read error other than EINTR marks
// the stream closed.
void Drain(int fd, std::string& into, bool& open) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, size_t(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

void Collect(int outFd, int errFd, Result& result, Clock::time_point deadline) {
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            return;
        }
        // A closed stream is passed as fd -1, which poll ignores, so the loop waits only on
        // streams still open.
        pollfd fds[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        // The remaining time is recomputed each round; EINTR just repeats the loop, while other
        // poll errors stop collecting.
        if (poll(fds, 2, int(left.count())) < 0 && errno != EINTR) return;
        // revents also reports hang-up, in which case the read returns 0 and closes that stream.
        if (fds[0].revents) Drain(outFd, result.out, outOpen);
        if (fds[1].revents) Drain(errFd, result.err, errOpen);
    }
}

void Decode(int status, Result& result) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // Only one of the two branches applies, so a signalled child keeps exitCode -1.
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace

Result Run(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds limit) {
    Result result;
    const ExecImage image(argv, env);
    int outPipe[2], errPipe[2];
    // On pipe failure result keeps its defaults: exitCode -1 and nothing captured.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) ExecChild(image, devNull, outPipe[1], errPipe[1]);
    // The parent must close its copies of the write ends, or the reads would never see end of file
    // after the child exits.
    close(devNull);
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid > 0) Collect(outPipe[0], errPipe[0], result, Clock::now() + limit);
    close(outPipe[0]);
    close(errPipe[0]);
    if (pid < 0) return result;
    // Collect stopped at the deadline with the child still running; killing it lets the blocking
    // waitpid below return.
    if (result.timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Retried on EINTR; this reaps the child in every path where fork succeeded.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Decode(status, result);
    return result;
}

bool Daemon::Start(const std::vector<std::string>& argv, const Env& env,
                   const std::filesystem::path& log, std::string& error) {
    // A child from an earlier Start is ended first, so one Daemon never holds two.
    Stop();
    const ExecImage image(argv, env);
    // Opened for append, so a restarted daemon adds to the same log; stdout and stderr both go
    // into it.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || devNull < 0) {
        error = "cannot open " + log.string() + ": " + std::strerror(errno);
        if (logFd >= 0) close(logFd);
        if (devNull >= 0) close(devNull);
        return false;
    }
    pid = fork();
    if (pid == 0) ExecChild(image, devNull, logFd, logFd);
    close(logFd);
    close(devNull);
    if (pid < 0) error = std::string("fork: ") + std::strerror(errno);
    return pid > 0;
}

bool Daemon::Reap(std::chrono::milliseconds limit) {
    // True once waitpid reports this pid as reaped, polled every 10 ms by WaitFor.
    return WaitFor([this] { return waitpid(pid, nullptr, WNOHANG) == pid; }, limit);
}

void Daemon::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!Reap(std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

void Daemon::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool Daemon::Alive() {
    if (pid <= 0) return false;
    // 0 means still running; a returned pid or -1 both count as gone.
    if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
    pid = -1;  // reaped: never signal a number that may belong to another process now
    return false;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The condition is checked before the deadline, so one already true returns at once even with
    // a zero limit, and it is not checked again once the deadline has passed.
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testproc
