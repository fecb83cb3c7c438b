// MIDI ports through RtMidi: the ALSA sequencer or JACK. With no port text
// the console opens virtual ports named kPortName (in and out) for a
// surface or a controller to connect to; with one, it takes the first
// hardware port whose name contains the text, looks every kRescanMs whether
// it is still there, and takes it again when it comes back (then the face
// sends the whole surface again): within kRescanMs + kSettleMs.
//
// RtMidi's input thread queues whole messages; they reach the face on the
// thread that opened the transport, all that came together at once. The
// queue keeps the newest kMaxQueued messages, so a flood costs memory once
// and the last place of every fader is never lost.
#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/midi/transport.h"

class RtMidiIn;
class RtMidiOut;

namespace midi {

enum class Api : uint8_t { Alsa, Jack };

class RtMidiTransport : public QObject, public Transport {
public:
    static constexpr const char* kPortName = "Mixquill Surface";
    static constexpr int kRescanMs = 50;
    // From a port taken to the first message sent on it.
    static constexpr int kSettleMs = 60;
    static constexpr size_t kMaxQueued = 4096;

    // The ports of `api` as client `client`, virtual when `portText` is
    // empty; none, with `error` set to one line, when that MIDI system is
    // not there (no sequencer, no JACK server): the console runs without.
    static std::unique_ptr<RtMidiTransport> Open(Api api, const std::string& portText, std::string& error,
                                                 const std::string& client = "Mixquill");
    ~RtMidiTransport() override;

    bool Send(const std::vector<uint8_t>& bytes) override;
    bool Connected() const override { return connected; }
    // The hardware port taken, or the virtual ports' name.
    std::string PortName() const { return portName; }
    // Looks at the port list once, as the timer does.
    void Rescan();

private:
    RtMidiTransport() = default;
    static void Callback(double stamp, std::vector<unsigned char>* message, void* self);
    void Drain();
    void Close();

    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    std::string client;
    std::string portText;
    std::string portName;
    bool connected = false;
    bool settling = false;
    QTimer rescan;

    std::mutex lock;
    std::deque<std::vector<uint8_t>> queued;
    bool scheduled = false;
};

}  // namespace midi
