/*
 * Keeps the per-sender datagram queues of an Inbox consistent under its mutex and hands their
 * messages out in rounds. Put and Remove update three records of a sender's bytes together: its
 * Sender entry, the byte-ordered set that names the largest holder for eviction, and the turn list
 * that orders who is taken next. Turns pulls datagrams through Inbox::Take, skipping senders it
 * already holds a job for, splits them with the dispatcher and hands out one message per job in
 * rotation.
 */
#include "console/remote/intake.h"

#include <iterator>

namespace remote {

namespace {

// A datagram's weight against the bound: a 100-byte datagram costs 228.
size_t Cost(const Packet& packet) { return packet.bytes.size() + kQueuedPacketCost; }

}  // namespace

bool Inbox::Put(Packet packet) {
    const size_t cost = Cost(packet);
    std::lock_guard lock(mutex);
    const bool first = bytes == 0;
    auto own = senders.find(packet.from);
    const size_t held = own == senders.end() ? 0 : own->second.bytes;
    // Only another sender is ever evicted here, so `held` stays valid through the loop. Example:
    // bound 1000, another sender at 800, this one at 100, cost 228: 1128 is too much, and 328 is
    // under 800, so the other sender loses its newest datagram.
    while (bytes + cost > maxBytes) {
        // A datagram past the bound on its own is never queued.
        if (bySize.empty() || held + cost >= bySize.rbegin()->first) {
            ++dropped;
            return false;
        }
        // Here the most is always another sender's than this one's.
        Remove(senders.find(bySize.rbegin()->second), true, nullptr);
        ++dropped;
    }
    if (own == senders.end()) {
        own = senders.emplace(packet.from, Sender{}).first;
        own->second.turn = turns.insert(turns.end(), packet.from);
    } else {
        // bySize is keyed by the byte count, so the old entry must go before the count changes.
        bySize.erase({own->second.bytes, own->first});
    }
    own->second.bytes += cost;
    bySize.insert({own->second.bytes, own->first});
    own->second.packets.push_back(std::move(packet));
    bytes += cost;
    return first;
}

void Inbox::Remove(std::map<Peer, Sender>::iterator it, bool newest, Packet* taken) {
    Sender& sender = it->second;
    Packet& packet = newest ? sender.packets.back() : sender.packets.front();
    // Taken before the move, while the packet still holds its bytes.
    const size_t cost = Cost(packet);
    if (taken) *taken = std::move(packet);
    if (newest) sender.packets.pop_back();
    else sender.packets.pop_front();
    bySize.erase({sender.bytes, it->first});
    sender.bytes -= cost;
    bytes -= cost;
    if (sender.packets.empty()) {
        // A sender with nothing left leaves both the turns and the map, which leaves `it` invalid
        // for the caller.
        turns.erase(sender.turn);
        senders.erase(it);
    } else {
        bySize.insert({sender.bytes, it->first});
    }
}

bool Inbox::Take(Packet& packet, const std::function<bool(const Peer&)>& busy) {
    std::lock_guard lock(mutex);
    for (auto turn = turns.begin(); turn != turns.end(); ++turn) {
        if (busy && busy(*turn)) continue;
        const auto it = senders.find(*turn);
        Remove(it, false, &packet);
        // Still waiting: its next turn is behind everyone's.
        if (const auto left = senders.find(packet.from); left != senders.end())
            turns.splice(turns.end(), turns, left->second.turn);
        return true;
    }
    return false;
}

void Inbox::Clear() {
    std::lock_guard lock(mutex);
    senders.clear();
    turns.clear();
    bySize.clear();
    bytes = 0;
}

size_t Inbox::Bytes() const {
    std::lock_guard lock(mutex);
    return bytes;
}

Turns::Turns(Clock c) : clock(std::move(c)) {
    if (!clock) clock = [] { return std::chrono::steady_clock::now(); };
}

void Turns::Admit(Inbox& inbox, OscDispatcher& dispatcher) {
    // A sender that already has a job is skipped, so each sender has at most one job.
    const auto busy = [this](const Peer& peer) {
        for (const Job& job : jobs)
            if (job.packet.from == peer) return true;
        return false;
    };
    Packet packet;
    while (jobs.size() < kMaxSendersInTurn && inbox.Take(packet, busy)) {
        Job job;
        job.messages = dispatcher.Split(packet.bytes.data(), packet.bytes.size());
        if (job.messages.empty()) continue;  // nothing in it (complained about)
        // Elements are offsets into the bytes, so they stay good once the packet moves into the
        // job.
        job.packet = std::move(packet);
        jobs.push_back(std::move(job));
    }
}

bool Turns::Take(Inbox& inbox, OscDispatcher& dispatcher, size_t messages,
                 std::chrono::steady_clock::duration time) {
    const auto start = clock();
    Admit(inbox, dispatcher);
    for (size_t handled = 0;; ++handled) {
        if (jobs.empty()) return false;
        // The time limit counts only after the first message, so a turn with work always handles
        // at least one; a `messages` of zero handles none and reports work left.
        if (handled == messages || (handled > 0 && clock() - start >= time)) return true;
        // Front to back and round again: with jobs A (three messages) and B (one), the order is A,
        // B, A, A.
        Job job = std::move(jobs.front());
        jobs.pop_front();
        const OscDispatcher::Element& m = job.messages[job.next++];
        dispatcher.HandleMessage(job.packet.from, job.packet.bytes.data() + m.offset, m.size);
        if (job.next < job.messages.size()) jobs.push_back(std::move(job));
        else Admit(inbox, dispatcher);  // this sender's next datagram, or another's
    }
}

}  // namespace remote
