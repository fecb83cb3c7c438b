// coralsim: serves simulated CoralBeam interfaces on Unix sockets, or with
// `ctl` talks to a simulator that is running.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "device/link/socket_protocol.h"
#include "sim/daemon/control_protocol.h"
#include "sim/daemon/options.h"
#include "sim/daemon/server.h"
#include "sim/models.h"

namespace {

using namespace coralsim::daemon;

// Prints the message to stderr and hands back the exit status, by default the refused one, so
// callers can return it directly.
int Fail(const std::string& message, int status = kControlRefused) {
    std::fprintf(stderr, "coralsim: %s\n", message.c_str());
    return status;
}

// Resolves against the current directory and normalises the result; if resolution fails, the path
// comes back unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute.lexically_normal().string();
}

int RunCtl(const std::string& dir, std::vector<std::string> words) {
    // The simulator runs elsewhere: a trace file is named from here.
    if (words.size() == 3 && words[0] == "trace" && words[2] != "off") words[2] = Absolute(words[2]);
    ControlReply reply;
    std::string error;
    // Not reaching the simulator at all exits with the refused status; a reply that refuses passes
    // its own status and text on.
    if (!SendControl(dir, words, reply, error)) return Fail(error);
    if (reply.status != kControlOk) return Fail(reply.text, reply.status);
    std::fputs(reply.text.c_str(), stdout);
    return kControlOk;
}

// Detaches once the sockets listen, so whoever started the simulator can
// use it as soon as this returns.
bool Daemonise(std::string& error) {
    // Flushed before the fork so that buffered output, such as the endpoint lines, is not written
    // once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot fork";
        return false;
    }
    // The parent ends at once, and the child carries on with the sockets that already listen.
    if (pid > 0) ::_exit(0);
    ::setsid();
    // Detached, the standard streams point at /dev/null; if it cannot be opened they are left as
    // they are.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    // Leaving the start directory does not change which files are used, because RunDaemon made
    // both directories absolute first.
    [[maybe_unused]] int ignored = ::chdir("/");
    return true;
}

// Listens before printing and before detaching, so a failure still reaches the terminal with a
// non-zero status, and the sockets exist by the time the starting process exits.
int RunDaemon(const Options& options, const std::string& dir) {
    std::string stateDir = options.stateDir.empty() ? DefaultStateDirectory() : options.stateDir;
    if (stateDir.empty()) return Fail("no --state directory, and neither XDG_STATE_HOME nor HOME is set");
    Server server({Absolute(dir), Absolute(stateDir), options.models});
    std::string error;
    if (!server.Listen(error)) return Fail(error);
    for (coralsim::Interface* iface : server.Interfaces())
        std::printf("coralsim: %s (%s) at %s\n", iface->Name().c_str(),
                    coralsim::Traits(iface->GetModel()).name, server.EndpointOf(*iface).c_str());
    if (!options.foreground && !Daemonise(error)) return Fail(error);
    server.StopOnSignals();
    server.Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a client that has gone then fails with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return Fail(error + " (see coralsim --help)", kControlUsage);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("coralsim %s\n", CORALBEAM_VERSION_TEXT);
        return 0;
    }
    const std::string dir = options.dir.empty() ? driver::sockproto::EndpointDirectory() : options.dir;
    if (options.isCtl) return RunCtl(dir, options.ctl);
    return RunDaemon(options, dir);
}
