#include "console/midi/rtmiditransport.h"

#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <QMetaObject>
#include <cstdlib>

namespace midi {

namespace {

// The MIDI libraries below RtMidi (alsa-lib, libjack) write their own lines
// on standard error when their system is not there; while the ports are
// opened, those go nowhere and the caller says it in one line instead.
class QuietStderr {
public:
    QuietStderr() {
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

// RtMidi's errors while opening: kept, not printed, not thrown.
struct Errors {
    std::string first;
    static void Take(RtMidiError::Type type, const std::string& text, void* self) {
        auto* e = static_cast<Errors*>(self);
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING && e->first.empty())
            e->first = text;
        else if (e->first.empty() && text.find("not running") != std::string::npos)
            e->first = text;
    }
};
Errors openErrors;

RtMidi::Api RtApi(Api api) { return api == Api::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

const char* ApiName(Api api) { return api == Api::Jack ? "JACK" : "the ALSA sequencer"; }

// The first port whose name contains `text` and is not one of `client`'s own.
template <typename Port>
int FindPort(Port& port, const std::string& text, const std::string& client) {
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = port.getPortName(i);
        // Ours: "client:..." or, as JACK names a second client, "client-01:...".
        if (name.rfind(client, 0) == 0 && name.size() > client.size() &&
            (name[client.size()] == ':' || name[client.size()] == '-'))
            continue;
        if (name.find(text) != std::string::npos) return int(i);
    }
    return -1;
}

}  // namespace

std::unique_ptr<RtMidiTransport> RtMidiTransport::Open(Api api, const std::string& text, std::string& error,
                                                       const std::string& client) {
    // Never start a JACK server of our own.
    setenv("JACK_NO_START_SERVER", "1", 0);
    std::unique_ptr<RtMidiTransport> t(new RtMidiTransport);
    t->client = client;
    t->portText = text;
    openErrors = {};
    {
        QuietStderr quiet;
        try {
            t->in = std::make_unique<RtMidiIn>(RtApi(api), client);
            t->in->setErrorCallback(&Errors::Take, &openErrors);
            t->out = std::make_unique<RtMidiOut>(RtApi(api), client);
            t->out->setErrorCallback(&Errors::Take, &openErrors);
            if (openErrors.first.empty() && text.empty()) {
                t->in->openVirtualPort(kPortName);
                t->out->openVirtualPort(kPortName);
            }
        } catch (const RtMidiError& e) {
            if (openErrors.first.empty()) openErrors.first = e.getMessage();
        }
    }
    if (!openErrors.first.empty()) {
        error = std::string("no MIDI: ") + ApiName(api) + " is not there (" + openErrors.first + ")";
        // RtMidi's JACK objects hold a client that never came: let them go
        // quietly too.
        QuietStderr quiet;
        t->in.reset();
        t->out.reset();
        return nullptr;
    }
    t->in->ignoreTypes(false, true, true);  // exclusives in; clock and sensing out
    t->in->setCallback(&RtMidiTransport::Callback, t.get());
    if (text.empty()) {
        t->portName = kPortName;
        t->connected = true;
    } else {
        QObject::connect(&t->rescan, &QTimer::timeout, t.get(), [p = t.get()] { p->Rescan(); });
        t->rescan.start(kRescanMs);
        t->Rescan();
    }
    return t;
}

RtMidiTransport::~RtMidiTransport() {
    rescan.stop();
    if (in) in->cancelCallback();
    Close();
}

void RtMidiTransport::Close() {
    if (in && in->isPortOpen()) in->closePort();
    if (out && out->isPortOpen()) out->closePort();
}

void RtMidiTransport::Rescan() {
    if (settling) return;
    const int i = FindPort(*in, portText, client);
    const int o = FindPort(*out, portText, client);
    if (connected && (i < 0 || o < 0)) {
        Close();
        connected = false;
        {
            std::lock_guard<std::mutex> hold(lock);
            queued.clear();
        }
        Connection(false);
        return;
    }
    if (connected || i < 0 || o < 0) return;
    openErrors = {};
    try {
        in->openPort(unsigned(i), kPortName);
        out->openPort(unsigned(o), kPortName);
    } catch (const RtMidiError& e) {
        openErrors.first = e.getMessage();
    }
    if (!openErrors.first.empty()) {  // gone again before it was taken: the next look tries
        Close();
        return;
    }
    portName = in->getPortName(unsigned(i));
    // A new connection carries messages once the MIDI system has it in
    // place (JACK: at a later cycle); until then nothing is sent, and then
    // the face sends the whole surface.
    settling = true;
    QTimer::singleShot(kSettleMs, this, [this] {
        settling = false;
        if (!in->isPortOpen() || !out->isPortOpen()) return;
        connected = true;
        Connection(true);
    });
}

bool RtMidiTransport::Send(const std::vector<uint8_t>& bytes) {
    if (!connected || bytes.empty()) return false;
    try {
        out->sendMessage(bytes.data(), bytes.size());
    } catch (const RtMidiError&) {
        return false;
    }
    return true;
}

void RtMidiTransport::Callback(double, std::vector<unsigned char>* message, void* self) {
    auto* t = static_cast<RtMidiTransport*>(self);
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        if (t->queued.size() >= kMaxQueued) t->queued.pop_front();
        t->queued.emplace_back(message->begin(), message->end());
        wake = !t->scheduled;
        t->scheduled = true;
    }
    if (wake) QMetaObject::invokeMethod(t, [t] { t->Drain(); }, Qt::QueuedConnection);
}

void RtMidiTransport::Drain() {
    std::deque<std::vector<uint8_t>> taken;
    {
        std::lock_guard<std::mutex> hold(lock);
        taken.swap(queued);
        scheduled = false;
    }
    std::vector<uint8_t> bytes;
    for (const auto& m : taken) bytes.insert(bytes.end(), m.begin(), m.end());
    if (!bytes.empty()) Received(bytes.data(), bytes.size());
}

}  // namespace midi
