// The far end of a socket for the socket and control targets: it sends the
// fuzz input as a peer would, swallows whatever the near end writes back,
// and ends when the near end is closed. A thread of its own, so neither end
// blocks on a full socket buffer whatever the sizes in the input say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

namespace fuzzing {

class ScriptedPeer {
public:
    ScriptedPeer(const uint8_t* data, size_t size);
    ~ScriptedPeer();  // closes the near end and waits for the peer
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // The connected near end; -1 when no socket pair could be made.
    int Fd() const { return nearFd; }

private:
    void Run(const uint8_t* data, size_t size);

    int nearFd = -1;
    int farFd = -1;
    std::thread thread;
};

}  // namespace fuzzing
