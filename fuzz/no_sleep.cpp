// Time stands still inside a fuzz target: a reply that says "busy" would
// otherwise cost the device layer's 100 ms retry pause each time, and the
// fuzzer finds such replies at once. Every sleep of the target (the
// library's this_thread::sleep_for ends in nanosleep) returns at once; the
// retry and wait limits still count attempts and read the real clock.
#include <ctime>

extern "C" int nanosleep(const struct timespec*, struct timespec* remaining) {
    if (remaining) *remaining = timespec{};
    return 0;
}
