// A token bucket: a burst of messages at once, then a steady rate. The
// remote control's answers and feedback to each OSC destination draw on
// one, and so does what each browser client sends. Plain C++.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace remote {

struct Budget {
    double tokens = 0;
    std::chrono::steady_clock::time_point refilled{};
    uint64_t dropped = 0;

    // Adds what `rate` a second gave since the last refill, up to `burst`.
    void Refill(double burst, double rate, std::chrono::steady_clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - refilled).count();
        if (seconds > 0) tokens = std::min(burst, tokens + seconds * rate);
        refilled = now;
    }
    // Takes one message; false (and counted) when none is left beyond the
    // `keep` held back for other messages.
    bool Spend(double burst, double rate, std::chrono::steady_clock::time_point now, double keep = 0) {
        Refill(burst, rate, now);
        if (tokens < 1 + keep) {
            ++dropped;
            return false;
        }
        tokens -= 1;
        return true;
    }
};

}  // namespace remote
