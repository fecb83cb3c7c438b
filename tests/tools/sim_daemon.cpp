/*
 * Runs one coralsim daemon in a temporary directory for end-to-end tests and wraps the tools that
 * talk to it. Start launches it with one --model per interface and waits until every socket
 * endpoint accepts a connection and `ctl list` succeeds; Ctl and Coralctl then run the tools with
 * CORALBEAM_DEVICE_DIR pointing at the same directory. Interfaces are found by model through each
 * endpoint's state JSON, and NameOf turns an endpoint path into the name ctl takes.
 */
#include "tests/tools/sim_daemon.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "device/link/socket_protocol.h"
#include "tests/tools/json_lite.h"

namespace e2e {
namespace {

// True only when exactly the expected number of endpoints exist and each takes a connection, which
// is closed again at once.
bool AllConnectable(const std::vector<std::string>& endpoints, size_t expected) {
    if (endpoints.size() != expected) return false;
    for (const std::string& endpoint : endpoints) {
        const int fd = driver::sockproto::ConnectEndpoint(endpoint);
        if (fd < 0) return false;
        ::close(fd);
    }
    return true;
}

}  // namespace

bool SimDaemon::Start(const std::vector<std::string>& models, std::string& error) {
    // An empty path means the temporary directory could not be made.
    if (temp.Path().empty()) {
        error = "no temporary directory";
        return false;
    }
    std::vector<std::string> argv{CORALSIM_PATH, "--dir", Directory(), "--state",
                                  (temp.Path() / "state").string(), "--foreground"};
    for (const std::string& model : models) argv.insert(argv.end(), {"--model", model});
    if (!daemon.Start(argv, Environment(), temp.Path() / "coralsim.log", error)) return false;
    // A socket file appears at bind, before the daemon listens on it: ready
    // means every endpoint takes a connection and `ctl` answers.
    const bool ready = testproc::WaitFor(
        [&] { return AllConnectable(Endpoints(), models.size()) || !daemon.Alive(); },
        std::chrono::seconds(10));
    // Both waits also end when the daemon dies, so Alive is checked after each to tell a ready
    // daemon from a dead one; a daemon that dies fails Start within one poll rather than after ten
    // seconds.
    if (ready && daemon.Alive() &&
        testproc::WaitFor([&] { return Ctl({"list"}).exitCode == 0 || !daemon.Alive(); },
                          std::chrono::seconds(10)) &&
        daemon.Alive())
        return true;
    // The log file holds the daemon's stdout and stderr, so the error shows whatever coralsim
    // printed before it failed.
    error = "coralsim did not serve " + std::to_string(models.size()) + " interfaces; its log:\n" + Log();
    daemon.Stop();
    return false;
}

testproc::Env SimDaemon::Environment() const { return {"CORALBEAM_DEVICE_DIR=" + Directory()}; }

std::vector<std::string> SimDaemon::Endpoints() const {
    return driver::sockproto::ListEndpoints(Directory());
}

testproc::Result SimDaemon::Ctl(std::vector<std::string> args) const {
    args.insert(args.begin(), {CORALSIM_PATH, "ctl"});
    return testproc::Run(args, Environment());
}

testproc::Result SimDaemon::Coralctl(std::vector<std::string> args) const {
    args.insert(args.begin(), CORALCTL_PATH);
    return testproc::Run(args, Environment());
}

std::string SimDaemon::State(const std::string& name) const {
    const testproc::Result r = Ctl({"state", name});
    // An empty string on failure, which Parse then rejects, so ModelOf and IntAt yield nothing.
    return r.exitCode == 0 ? r.out : std::string();
}

std::string SimDaemon::ModelOf(const std::string& name) const {
    const std::optional<testjson::Value> state = testjson::Parse(State(name));
    const testjson::Value* model = state ? state->Find("model") : nullptr;
    return model ? model->text : std::string();
}

std::string SimDaemon::EndpointOf(const std::string& model) const {
    // Runs ctl state once per endpoint until one reports the model; empty when none does.
    for (const std::string& endpoint : Endpoints())
        if (ModelOf(NameOf(endpoint)) == model) return endpoint;
    return {};
}

std::string SimDaemon::Log() const {
    std::ifstream in(temp.Path() / "coralsim.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NameOf(const std::string& endpoint) {
    std::string name = std::filesystem::path(endpoint).filename().string();
    const std::string suffix = wire::kSocketSuffix;
    // The suffix is stripped only when something precedes it, so a name equal to the suffix stays
    // whole, and a name without it is returned unchanged.
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}

}  // namespace e2e
