// A driver link that records every io-control that reaches it and answers
// from one FakeDriver per interface. Interfaces are listed in the order
// they were added.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "tests/device/fake_driver.h"

struct RecordedCall {
    std::string path;
    uint32_t code = 0;
    std::vector<uint8_t> in;  // the bytes sent
    uint32_t outLength = 0;
    std::chrono::steady_clock::time_point when;

    uint32_t InWord(size_t word) const { return wire::GetWord(in.data(), word); }
};

class RecordingLink : public driver::Link {
public:
    FakeDriver& Add(const std::string& path, FakeDriver::Model model = FakeDriver::Model::CB8);
    FakeDriver& Driver(const std::string& path);

    bool enumerateFails = false;
    std::set<std::string> unplugged;  // listed, but cannot be opened; open handles fail
    // Runs before each call is answered, e.g. to script its reply from what
    // the test has seen so far. Not under any lock of the link.
    std::function<void(const RecordedCall&, FakeDriver&)> beforeAnswer;

    std::vector<RecordedCall> Calls() const;
    void ClearCalls();
    int OpenHandles() const { return openHandles; }

    std::unique_ptr<driver::InterfaceSet> Enumerate() override;
    std::unique_ptr<driver::Handle> Open(const std::string& path) override;

    // For the handles.
    bool Call(const std::string& path, uint32_t code, const void* in, uint32_t inLength, void* out,
              uint32_t outLength, uint32_t& bytesReturned);
    void HandleClosed() { --openHandles; }

private:
    struct Entry {
        std::string path;
        std::unique_ptr<FakeDriver> driver;
    };
    Entry* Find(const std::string& path);

    std::vector<Entry> entries;
    mutable std::mutex mutex;
    std::vector<RecordedCall> calls;
    std::atomic<int> openHandles{0};
};
