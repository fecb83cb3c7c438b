// The remote control's dispatcher over a mixer model on a simulated
// interface seen through a tap, with a clock the test moves, every packet it
// sends decoded with liblo, and every complaint kept. Plain C++, no window:
// the desk's bus switch is a stand-in that sets the model's displayed pair.
#pragma once

#include <lo/lo.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/model/modeltable.h"
#include "console/remote/intake.h"
#include "console/remote/oscargs.h"
#include "console/remote/oscdispatcher.h"
#include "device/velk1394.h"
#include "tests/support/sim_interface.h"
#include "tests/support/tap_link.h"
#include "tests/tools/json_lite.h"

namespace remotetest {

// One OSC argument of a message a test sends.
struct Arg {
    char type;
    float f = 0;
    int32_t i = 0;
    std::string s;
};
inline Arg F(float f) { return {'f', f, 0, {}}; }
inline Arg I(int32_t i) { return {'i', 0, i, {}}; }
inline Arg S(std::string s) { return {'s', 0, 0, std::move(s)}; }
inline Arg D(double d) { return {'d', float(d), 0, {}}; }

// The bytes of one message, encoded by liblo.
inline std::vector<uint8_t> Encode(const std::string& path, const std::vector<Arg>& args) {
    lo_message m = lo_message_new();
    for (const Arg& a : args) switch (a.type) {
            case 'f': lo_message_add_float(m, a.f); break;
            case 'i': lo_message_add_int32(m, a.i); break;
            case 's': lo_message_add_string(m, a.s.c_str()); break;
            case 'd': lo_message_add_double(m, a.f); break;
        }
    size_t size = 0;
    void* data = lo_message_serialise(m, path.c_str(), nullptr, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::free(data);
    lo_message_free(m);
    return bytes;
}

// A message the dispatcher sent, decoded.
struct Sent {
    remote::Peer to;
    std::string path;
    std::string types;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    size_t bytes = 0;  // on the wire
};

inline Sent Decode(const remote::Peer& to, const void* data, size_t size) {
    Sent sent{to, static_cast<const char*>(data), {}, {}, {}, {}, size};
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    int result = 0;
    lo_message m = lo_message_deserialise(copy.data(), copy.size(), &result);
    if (!m) {
        sent.types = "(undecodable)";
        return sent;
    }
    sent.types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    for (size_t i = 0; i < sent.types.size(); ++i) {
        const remote::OscValue value = remote::ReadOscArg(sent.types[i], argv[i]);
        if (const auto* f = std::get_if<float>(&value)) sent.floats.push_back(*f);
        else if (const auto* n = std::get_if<int32_t>(&value)) sent.ints.push_back(*n);
        else if (const auto* s = std::get_if<std::string_view>(&value)) sent.strings.emplace_back(*s);
    }
    lo_message_free(m);
    return sent;
}

class Bench : private mixer::IDeskWindow {
public:
    explicit Bench(coralsim::Model model = coralsim::Model::CB8)
        : sim(model), tap(sim.Link()), list(tap) {
        list.GetDevice(0)->Open();
        mixer = std::make_unique<mixer::MixerModel>(list.GetDevice(0),
                                                    *FindModel(list.GetDevice(0)->ModelName()));
        mixer->SetWindow(this);
        dispatcher = std::make_unique<remote::OscDispatcher>(
            *mixer,
            [this](const remote::Peer& to, const void* data, size_t size) {
                sent.push_back(Decode(to, data, size));
            },
            [this] { return now; }, [this](const std::string& line) { complaints.push_back(line); });
    }

    void Packet(const remote::Peer& from, const std::vector<uint8_t>& bytes) {
        dispatcher->HandlePacket(from, bytes.data(), bytes.size());
    }
    // A datagram into the inbox, as the server's thread puts it; false when
    // the inbox had no room for it.
    bool Queue(const remote::Peer& from, const std::vector<uint8_t>& bytes) {
        const uint64_t dropped = inbox.Dropped();
        inbox.Put({from, bytes});
        return inbox.Dropped() == dropped;
    }
    // One turn of the engine's thread: at most `messages` messages of what
    // waits in the inbox (the test's clock stands still meanwhile). True
    // when work is left.
    bool Turn(size_t messages) {
        return turns.Take(inbox, *dispatcher, messages, std::chrono::milliseconds(5));
    }
    void Send(const remote::Peer& from, const std::string& path, const std::vector<Arg>& args = {}) {
        Packet(from, Encode(path, args));
    }
    void Send(const std::string& path, const std::vector<Arg>& args = {}) { Send(client, path, args); }

    int64_t State(const std::string& path) {
        return testjson::IntAt(sim.Sim().StateJson(), path).value_or(-1);
    }
    // The messages sent to `to` at `path`.
    std::vector<Sent> To(const remote::Peer& to, const std::string& path) const {
        std::vector<Sent> found;
        for (const Sent& s : sent)
            if (s.to == to && s.path == path) found.push_back(s);
        return found;
    }
    // The messages and their bytes sent to `to` at any address.
    std::pair<size_t, size_t> ToPeer(const remote::Peer& to) const {
        size_t count = 0, bytes = 0;
        for (const Sent& s : sent)
            if (s.to == to) ++count, bytes += s.bytes;
        return {count, bytes};
    }
    // Every request the interface got so far.
    size_t Requests() const { return tap.Requests().size(); }
    void Advance(std::chrono::microseconds step) { now += step; }

    testsupport::SimInterface sim;
    testsupport::TapLink tap;
    CVelk1394List list;
    std::unique_ptr<mixer::MixerModel> mixer;
    std::unique_ptr<remote::OscDispatcher> dispatcher;
    remote::Inbox inbox;
    remote::Turns turns{[this] { return now; }};
    std::vector<Sent> sent;
    std::vector<std::string> complaints;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    remote::Peer client{"127.0.0.1", 40001};

private:
    void ShowBadCrc() override {}
    void UpdateCaption() override {}
};

}  // namespace remotetest
