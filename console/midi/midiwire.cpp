/*
 * Builds channel-message bytes and cuts an incoming byte stream into messages. Parser::Feed is a
 * byte-by-byte state machine: realtime bytes are skipped, a system exclusive collects until F7 or
 * is abandoned, a status byte sets the running status, and data bytes fill up to
 * DataBytes(running) before a message goes to the sink. State carries over between calls, so a
 * message split across several Feed calls is completed later. Reset forgets any half-read message
 * and counts a pending exclusive's bytes as dropped.
 */
#include "console/midi/midiwire.h"

#include <algorithm>

namespace midi {

namespace {
// Data values are clamped into 0..127 rather than masked, so 200 becomes 127.
uint8_t Data(int value) { return uint8_t(std::clamp(value, 0, 127)); }
// Only the low nibble is kept, so channel 17 goes out as channel 1.
uint8_t Chan(int channel) { return uint8_t(channel & 0x0F); }
}  // namespace

std::vector<uint8_t> Encode(const Message& m) {
    // A system exclusive is sent as its stored bytes, F0 through F7.
    if (m.Kind() == kSysExStart) return m.sysex;
    const uint8_t kind = m.Kind();
    // Program change (C0) and channel pressure carry one data byte.
    if (kind == 0xC0 || kind == kChannelPressure) return {m.status, uint8_t(m.data1 & 0x7F)};
    return {m.status, uint8_t(m.data1 & 0x7F), uint8_t(m.data2 & 0x7F)};
}

std::vector<uint8_t> NoteOn(int channel, int note, int velocity) {
    return {uint8_t(kNoteOn | Chan(channel)), Data(note), Data(velocity)};
}

std::vector<uint8_t> ControlChange(int channel, int controller, int value) {
    return {uint8_t(kControlChange | Chan(channel)), Data(controller), Data(value)};
}

std::vector<uint8_t> PitchBend(int channel, int value14) {
    const int v = std::clamp(value14, 0, 16383);
    // The low seven bits go first, then the high seven; for example, 8192 gives 00 40.
    return {uint8_t(kPitchBend | Chan(channel)), uint8_t(v & 0x7F), uint8_t(v >> 7)};
}

int Parser::DataBytes(uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 1;
        default: return 2;
    }
}

void Parser::Reset() {
    running = 0;
    have = 0;
    // An unfinished exclusive counts the bytes it has collected as dropped.
    if (inSysEx) dropped += sysex.size();
    inSysEx = false;
    sysexTooLong = false;
    sysex.clear();
}

void Parser::Feed(const uint8_t* bytes, size_t size, const Sink& sink) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xF8) continue;  // realtime: anywhere, taken by nobody here
        if (inSysEx) {
            if (b == kSysExEnd) {
                inSysEx = false;
                // An over-long exclusive counts its F7 as one more dropped byte; its other bytes
                // were counted as they came.
                if (sysexTooLong) {
                    ++dropped;
                    sysexTooLong = false;
                    continue;
                }
                sysex.push_back(b);
                Message m;
                m.status = kSysExStart;
                m.sysex = std::move(sysex);
                sysex.clear();
                sink(m);
                continue;
            }
            if (b < 0x80) {
                // The buffer holds at most 511 bytes, leaving room for F7 within kMaxSysEx; at 511
                // held, the next data byte trips the limit.
                if (sysexTooLong || sysex.size() + 1 >= kMaxSysEx) {
                    // On the first overflow, the bytes held so far are counted; after that, each
                    // further byte is counted singly.
                    if (!sysexTooLong) dropped += sysex.size();
                    sysexTooLong = true;
                    sysex.clear();
                    ++dropped;
                } else {
                    sysex.push_back(b);
                }
                continue;
            }
            // Another status byte cuts the exclusive short: it is lost, the
            // new status is read as usual.
            dropped += sysexTooLong ? 0 : sysex.size();
            sysex.clear();
            inSysEx = false;
            sysexTooLong = false;
        }
        // A new exclusive cancels the running status and any half-read channel message.
        if (b == kSysExStart) {
            inSysEx = true;
            sysexTooLong = false;
            sysex.assign(1, b);
            running = 0;
            have = 0;
            continue;
        }
        if (b >= 0xF0) {  // system common (and a stray F7): clears the running status
            ++dropped;
            running = 0;
            have = 0;
            continue;
        }
        if (b >= 0x80) {
            // A new status in the middle of a message counts the old status byte plus the data
            // read so far; for example, 90 3C then B0 drops 2.
            if (have) dropped += uint64_t(have) + 1;  // a message cut short
            running = b;
            have = 0;
            continue;
        }
        // Data bytes with no running status are dropped one by one.
        if (!running) {
            ++dropped;
            continue;
        }
        data[have++] = b;
        if (have == DataBytes(running)) {
            Message m;
            m.status = running;
            m.data1 = data[0];
            m.data2 = have == 2 ? data[1] : 0;
            have = 0;  // running status: the next data bytes make another
            sink(m);
        }
    }
}

}  // namespace midi
