/*
 * RecordingLink stands in for a driver link in tests. Add gives each path its own FakeDriver, and
 * Enumerate lists those paths. Open hands out a RecordingHandle that sends every IoControl back to
 * Call and counts itself in openHandles until it is destroyed. Call records the request under the
 * mutex before anything can fail. It then refuses unplugged paths, runs the beforeAnswer hook, and
 * lets the path's FakeDriver answer into a zero-filled scratch buffer. Only the bytes the driver
 * reports are copied out to the caller.
 */
#include "tests/device/recording_link.h"

#include <algorithm>

namespace {

class RecordingHandle : public driver::Handle {
public:
    RecordingHandle(RecordingLink& link, std::string path) : link(link), path(std::move(path)) {}
    // Holding the link by reference means the link must outlive every handle, because the
    // destructor reports the close back to the link's count.
    ~RecordingHandle() override { link.HandleClosed(); }
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out, uint32_t outLength,
                   uint32_t& bytesReturned) override {
        return link.Call(path, code, in, inLength, out, outLength, bytesReturned);
    }

private:
    RecordingLink& link;
    std::string path;
};

}  // namespace

FakeDriver& RecordingLink::Add(const std::string& path, FakeDriver::Model model) {
    entries.push_back({path, std::make_unique<FakeDriver>(model)});
    return *entries.back().driver;
}

// The path must have been added earlier, since Find returns null for an unknown path and the
// result is dereferenced.
FakeDriver& RecordingLink::Driver(const std::string& path) { return *Find(path)->driver; }

RecordingLink::Entry* RecordingLink::Find(const std::string& path) {
    for (auto& entry : entries)
        if (entry.path == path) return &entry;
    return nullptr;
}

std::vector<RecordedCall> RecordingLink::Calls() const {
    std::lock_guard lock(mutex);
    return calls;
}

void RecordingLink::ClearCalls() {
    std::lock_guard lock(mutex);
    calls.clear();
}

std::unique_ptr<driver::InterfaceSet> RecordingLink::Enumerate() {
    if (enumerateFails) return nullptr;
    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(entry.path);
    return std::make_unique<driver::PathList>(std::move(paths));
}

std::unique_ptr<driver::Handle> RecordingLink::Open(const std::string& path) {
    // The open count grows only when a handle is actually returned, so a refused Open leaves
    // OpenHandles unchanged.
    if (!Find(path) || unplugged.count(path)) return nullptr;
    ++openHandles;
    return std::make_unique<RecordingHandle>(*this, path);
}

// A buffered call: the driver works on a system buffer that starts as a copy
// of the input, and only the bytes it returns reach the caller's output.
bool RecordingLink::Call(const std::string& path, uint32_t code, const void* in, uint32_t inLength,
                         void* out, uint32_t outLength, uint32_t& bytesReturned) {
    const auto* input = static_cast<const uint8_t*>(in);
    const RecordedCall call{path, code, std::vector<uint8_t>(input, input + inLength), outLength,
                            std::chrono::steady_clock::now()};
    {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    bytesReturned = 0;
    // The call is already recorded at this point, so a handle whose path is unplugged after
    // opening still shows up in Calls() even though it fails with zero bytes.
    if (unplugged.count(path)) return false;
    if (beforeAnswer) beforeAnswer(call, *Find(path)->driver);
    // The buffer is sized to the larger of the two lengths. With inLength 8 and outLength 16 it is
    // 16 bytes: the 8 input bytes followed by 8 zeros.
    std::vector<uint8_t> system(std::max(inLength, outLength), 0);
    std::copy_n(input, inLength, system.begin());
    if (!Find(path)->driver->Answer(code, input, inLength, system.data(), outLength, bytesReturned))
        return false;
    // Bytes of out past bytesReturned keep whatever the caller put there.
    std::copy_n(system.begin(), bytesReturned, static_cast<uint8_t*>(out));
    return true;
}
