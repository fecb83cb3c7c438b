// A coralsim daemon for one test suite, in a private directory, with the
// helpers to run coralctl and `coralsim ctl` against it.
#pragma once

#include <string>
#include <vector>

#include "tests/tools/process.h"

namespace e2e {

class SimDaemon {
public:
    // Starts `coralsim --dir D --state S --model M... --foreground` and waits
    // for every endpoint; false with the reason (and the daemon's log).
    bool Start(const std::vector<std::string>& models, std::string& error);
    void Stop() { daemon.Stop(); }
    void Kill() { daemon.Kill(); }

    std::string Directory() const { return (temp.Path() / "run").string(); }
    std::filesystem::path Scratch() const { return temp.Path(); }
    // CORALBEAM_DEVICE_DIR for the programs, so they find this daemon only.
    testproc::Env Environment() const;
    // Endpoints sorted by name: the order of enumeration.
    std::vector<std::string> Endpoints() const;

    testproc::Result Ctl(std::vector<std::string> args) const;
    testproc::Result Coralctl(std::vector<std::string> args) const;
    // `coralsim ctl state NAME`, the JSON document; empty on failure.
    std::string State(const std::string& name) const;
    std::string Log() const;
    // The model ("cb8", "cb12") of an interface, from its state.
    std::string ModelOf(const std::string& name) const;
    // The endpoint serving the first interface of `model`; empty if none.
    std::string EndpointOf(const std::string& model) const;

private:
    testproc::TempDir temp;
    testproc::Daemon daemon;
};

// The interface name of an endpoint path: ".../cb8-1.sock" -> "cb8-1".
std::string NameOf(const std::string& endpoint);

}  // namespace e2e
