// The faults a tester can provoke in one interface: answers that say busy,
// calls that fail outright, and a request trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/interface.h"

namespace coralsim {

class Faults {
public:
    void InjectBusy(int count, BusyKind kind);
    void InjectFailures(int count);
    // Consumes one pending failure; true when this call is to fail.
    bool TakeFailure();
    // Consumes one pending busy answer; true (with its kind) when this
    // request is to be answered busy.
    bool TakeBusy(BusyKind& kind);

    int PendingBusy() const { return busy; }
    BusyKind PendingBusyKind() const { return busyKind; }
    int PendingFailures() const { return failures; }

private:
    int busy = 0;
    BusyKind busyKind = BusyKind::Driver;
    int failures = 0;
};

// One line per request: the control code, then the request bytes, in hex.
class Trace {
public:
    ~Trace();
    // Appends to `file`; false with `error` set when it cannot be opened.
    bool Start(const std::filesystem::path& file, std::string& error);
    void Stop();
    bool Active() const { return out != nullptr; }
    const std::filesystem::path& File() const { return path; }
    void Record(uint32_t code, const void* in, uint32_t inLength);

private:
    std::FILE* out = nullptr;
    std::filesystem::path path;
};

}  // namespace coralsim
