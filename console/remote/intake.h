// What the remote control received and has not yet handled, and the turns
// it is handled in. The datagrams wait in a queue per sender, bounded in
// bytes over all senders: when it is full, the sender holding the most gives
// up its newest datagrams, so a flood costs its own sender and not a quiet
// one. The thread that owns the mixer model takes them a turn at a time,
// the senders with work taking turns a message each: a bundle of thousands
// of messages, or a flood, delays another sender's message by one round of
// the senders' messages, not by its own length. Plain C++.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "console/remote/oscdispatcher.h"

namespace remote {

struct Packet {
    Peer from;
    std::vector<uint8_t> bytes;
};

// Bytes of datagrams the queue holds at most; more are dropped. Each
// datagram counts its bytes and kQueuedPacketCost for its bookkeeping.
inline constexpr size_t kMaxQueuedBytes = size_t(1) << 20;
inline constexpr size_t kQueuedPacketCost = 128;
// Senders whose datagrams are being handled at once; the others wait in
// the queue for one of them to finish.
inline constexpr size_t kMaxSendersInTurn = 16;

// The datagrams waiting, a queue per sender. Any thread may put and take.
class Inbox {
public:
    explicit Inbox(size_t maxBytes = kMaxQueuedBytes) : maxBytes(maxBytes) {}

    // Queues `packet` behind its sender's others. Past the bound, the
    // sender holding the most bytes loses its newest datagrams until this
    // one fits, unless that is this datagram's own sender: then this one
    // is dropped. True when the queue was empty before (whoever takes
    // needs waking).
    bool Put(Packet packet);
    // The oldest datagram of the sender whose turn it is among those that
    // `busy` does not name; the sender's turn then goes behind the others'.
    // False when none waits.
    bool Take(Packet& packet, const std::function<bool(const Peer&)>& busy = nullptr);
    void Clear();

    // Datagrams dropped so far because the queue was full.
    uint64_t Dropped() const { return dropped; }
    // What is waiting now, counted as the bound counts.
    size_t Bytes() const;

private:
    struct Sender {
        std::deque<Packet> packets;
        size_t bytes = 0;
        std::list<Peer>::iterator turn;
    };
    // Takes `sender`'s front (or newest) datagram out of the books.
    void Remove(std::map<Peer, Sender>::iterator sender, bool newest, Packet* taken);

    const size_t maxBytes;
    mutable std::mutex mutex;
    std::map<Peer, Sender> senders;
    std::list<Peer> turns;                     // senders with datagrams, next first
    std::set<std::pair<size_t, Peer>> bySize;  // their bytes, the most last
    size_t bytes = 0;
    std::atomic<uint64_t> dropped{0};
};

// The messages of the datagrams taken from an inbox, handed to a
// dispatcher a turn at a time. On the dispatcher's thread.
class Turns {
public:
    explicit Turns(Clock clock = nullptr);

    // One turn: at most `messages` messages and, past the first, no more
    // once `time` has passed. True when work is left for another turn.
    bool Take(Inbox& inbox, OscDispatcher& dispatcher, size_t messages,
              std::chrono::steady_clock::duration time);
    void Clear() { jobs.clear(); }

private:
    // The datagram of one sender being handled, and where it is.
    struct Job {
        Packet packet;
        std::vector<OscDispatcher::Element> messages;
        size_t next = 0;
    };
    // Takes datagrams of senders without a job while there is room.
    void Admit(Inbox& inbox, OscDispatcher& dispatcher);

    Clock clock;
    std::deque<Job> jobs;  // one a sender at most, in turn order
};

}  // namespace remote
