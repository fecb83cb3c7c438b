// Bytes from a MIDI port, as a surface or any controller may send them: the
// stream is cut into messages (running status, realtime bytes, system
// exclusive of any length, truncated or not), each read as the Mackie
// Control surface's (its values in range), by MIDI learn's detection, and as
// values of every kind of bound control; the feedback each value makes must
// be whole messages again. The input is also fed in two pieces cut at its
// first byte's value, which must give the same messages.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/midi/learn.h"
#include "console/midi/mackie.h"
#include "console/midi/midiwire.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// Feedback bytes are whole channel messages: a status, then data bytes.
void CheckWhole(const std::vector<uint8_t>& bytes) {
    Require(bytes.size() == 3 && bytes[0] >= 0x80 && bytes[0] < 0xF0 && bytes[1] < 0x80 && bytes[2] < 0x80);
}

std::vector<midi::learn::Control> Controls() {
    std::vector<midi::learn::Control> controls;
    for (const char* text : {"cc7 1 7", "cc14 1 1", "nrpn 1 130", "rel 1 16 twos", "rel 1 17 sign",
                             "rel 1 18 offset", "toggle 1 36", "momentary 1 37", "cc7 16 127"})
        controls.push_back(*midi::learn::Parse(text));
    return controls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using midi::mackie::Event;
    static const std::vector<midi::learn::Control> controls = Controls();
    midi::learn::Reader reader(controls);
    midi::learn::Learner learner;
    std::vector<midi::Message> messages;
    midi::Parser parser;
    parser.Feed(data, size, [&](const midi::Message& m) {
        messages.push_back(m);
        if (m.Kind() == midi::kSysExStart) {
            Require(m.sysex.size() >= 2 && m.sysex.size() <= midi::kMaxSysEx);
            Require(m.sysex.front() == 0xF0 && m.sysex.back() == 0xF7);
        } else {
            Require(m.status >= 0x80 && m.status < 0xF0 && m.data1 < 0x80 && m.data2 < 0x80);
        }
        const Event e = midi::mackie::Decode(m);
        switch (e.kind) {
            case Event::Kind::Fader: Require(e.strip >= 0 && e.strip <= 8 && e.value >= 0 && e.value <= 16383); break;
            case Event::Kind::Touch: Require(e.strip >= 0 && e.strip <= 8); break;
            case Event::Kind::VPot: Require(e.strip >= 0 && e.strip < 8 && e.value != 0 && std::abs(e.value) < 64); break;
            case Event::Kind::Connect:
                Require(midi::mackie::ConnectionReply(e).size() == m.sysex.size());
                break;
            default: break;
        }
        learner.Feed(m);
        reader.Feed(m, [&](size_t index, const midi::learn::Value& v) {
            Require(index < controls.size());
            Require(std::isfinite(v.absolute) && v.absolute >= 0 && v.absolute <= 1);
            for (const auto& bytes : midi::learn::Feedback(controls[index], v.absolute)) CheckWhole(bytes);
        });
    });
    if (const auto c = learner.Finish()) Require(midi::learn::Parse(midi::learn::Text(*c)) == c);

    // The same bytes in two pieces make the same messages.
    if (size > 0) {
        const size_t cut = data[0] % size;
        midi::Parser pieces;
        std::vector<midi::Message> again;
        const auto keep = [&](const midi::Message& m) { again.push_back(m); };
        pieces.Feed(data, cut, keep);
        pieces.Feed(data + cut, size - cut, keep);
        Require(again == messages);
        Require(pieces.Dropped() == parser.Dropped());
    }
    return 0;
}
