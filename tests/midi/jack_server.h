// A JACK server of a test's own: `jackd -d dummy` (no sound card) under a
// name no other run uses, made the default for this process through
// JACK_DEFAULT_SERVER, and ended with the test. Plus a MIDI peer on it, as a
// surface or a controller would be: RtMidi ports connected to the ports
// whose names contain a text, and what they received.
#pragma once

#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class JackServer {
public:
    JackServer() = default;
    ~JackServer() { Stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    static std::string Jackd() {
        for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
            const std::string path = std::string(dir) + "jackd";
            if (access(path.c_str(), X_OK) == 0) return path;
        }
        return {};
    }
    static bool Installed() { return !Jackd().empty(); }

    // Starts it (a period of `frames` at 48 kHz) and waits until a client
    // can join; false with `error` when it does not come up.
    bool Start(std::string& error, int frames = 64) {
        name = "coralbeam-test-" + std::to_string(getpid()) + "-" + std::to_string(++started);
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        const std::string jackd = Jackd();
        const std::string period = std::to_string(frames);
        std::vector<std::string> args = {jackd, "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000",
                                         "-p", period};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid, jackd.c_str(), &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0) {
            pid = -1;
            error = "cannot start " + jackd;
            return false;
        }
        // Up once its socket is there (a client that joins a server still
        // starting can take libjack down with it); then one client joins.
        const std::string socket = "/dev/shm/jack_" + name + "_0_0";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (access(socket.c_str(), F_OK) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (Answers()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        error = "jackd -d dummy did not come up";
        Stop();
        return false;
    }

    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    static bool Answers() {
        bool failed = false;
        try {
            RtMidiOut probe(RtMidi::UNIX_JACK, "probe");
            probe.setErrorCallback([](RtMidiError::Type, const std::string&, void* f) { *static_cast<bool*>(f) = true; },
                                   &failed);
            // A client that could not join says so on its first look.
            probe.getPortCount();
        } catch (const RtMidiError&) {
            return false;
        }
        return !failed;
    }

    std::string name;
    pid_t pid = -1;
    int started = 0;
};

// Runs the Qt event loop until `done` or `ms` pass.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The other end of the console's MIDI ports on the test's JACK server.
class MidiPeer {
public:
    // Connects to the ports whose names contain `text`, or, with `virtualName`,
    // opens virtual ports of that name for the console to find.
    explicit MidiPeer(const std::string& text, const std::string& virtualName = {})
        : out(RtMidi::UNIX_JACK, "peer"), in(RtMidi::UNIX_JACK, "peer") {
        in.ignoreTypes(false, true, true);
        in.setCallback(&MidiPeer::Take, this);
        if (!virtualName.empty()) {
            out.openVirtualPort(virtualName);
            in.openVirtualPort(virtualName);
            connected = true;
            return;
        }
        const int o = Find(out, text), i = Find(in, text);
        if (o < 0 || i < 0) return;
        out.openPort(unsigned(o));
        in.openPort(unsigned(i));
        connected = true;
    }
    ~MidiPeer() { in.cancelCallback(); }

    bool connected = false;
    void Send(const std::vector<uint8_t>& bytes) { out.sendMessage(bytes.data(), bytes.size()); }
    // Every message received so far, with its time of arrival.
    struct Got {
        std::chrono::steady_clock::time_point at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Got> Received() {
        std::lock_guard<std::mutex> hold(lock);
        return got;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock);
        got.clear();
    }
    // The first message received that `match` takes, waiting for it.
    bool WaitForMessage(const std::function<bool(const std::vector<uint8_t>&)>& match, int ms = 5000,
                        std::chrono::steady_clock::time_point* at = nullptr) {
        return WaitFor([&] {
            for (const Got& g : Received())
                if (match(g.bytes)) {
                    if (at) *at = g.at;
                    return true;
                }
            return false;
        }, ms);
    }

private:
    template <typename Port>
    static int Find(Port& port, const std::string& text) {
        for (unsigned i = 0; i < port.getPortCount(); ++i)
            if (port.getPortName(i).find(text) != std::string::npos) return int(i);
        return -1;
    }
    static void Take(double, std::vector<unsigned char>* m, void* self) {
        auto* p = static_cast<MidiPeer*>(self);
        std::lock_guard<std::mutex> hold(p->lock);
        p->got.push_back({std::chrono::steady_clock::now(), {m->begin(), m->end()}});
    }
    RtMidiOut out;
    RtMidiIn in;
    std::mutex lock;
    std::vector<Got> got;
};

}  // namespace testsupport
