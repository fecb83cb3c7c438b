/*
 * Counts down injected faults and writes a request trace in hex. Each Take call consumes one
 * pending fault, so a count of N affects only the next N calls that ask.
 */
#include "sim/faults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace coralsim {

void Faults::InjectBusy(int count, BusyKind kind) {
    // Negative counts clamp to zero, so a negative count clears pending busy answers; the kind
    // applies to all of them, and a later call replaces both.
    busy = std::max(count, 0);
    busyKind = kind;
}

void Faults::InjectFailures(int count) { failures = std::max(count, 0); }

bool Faults::TakeFailure() {
    if (failures <= 0) return false;
    --failures;
    return true;
}

bool Faults::TakeBusy(BusyKind& kind) {
    if (busy <= 0) return false;
    --busy;
    kind = busyKind;
    return true;
}

Trace::~Trace() { Stop(); }

bool Trace::Start(const std::filesystem::path& file, std::string& error) {
#ifdef _WIN32
    std::FILE* opened = _wfopen(file.c_str(), L"a");
#else
    std::FILE* opened = std::fopen(file.c_str(), "ae");  // close-on-exec
#endif
    if (!opened) {
        error = "cannot open trace file " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // The new file is opened before the old one is closed, so a failed Start leaves the current
    // trace running.
    Stop();
    out = opened;
    path = file;
    return true;
}

void Trace::Stop() {
    if (out) std::fclose(out);
    out = nullptr;
    path.clear();
}

// Flushed per line, so the trace is complete up to the last request even
// if the simulator is killed.
void Trace::Record(uint32_t code, const void* in, uint32_t inLength) {
    if (!out) return;
    std::fprintf(out, "%08x", code);
    // The separating space is written only when bytes follow, so a request without input gives a
    // line with just the eight-digit code.
    if (inLength > 0 && in) std::fputc(' ', out);
    const auto* bytes = static_cast<const uint8_t*>(in);
    for (uint32_t i = 0; bytes && i < inLength; ++i) std::fprintf(out, "%02x", bytes[i]);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace coralsim
