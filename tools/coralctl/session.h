// One run of coralctl: the options it was given, where it writes, and the
// interface it talks to, found and opened only when a command needs it.
#pragma once

#include <atomic>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "device/velk1394.h"

namespace coralctl {

using Args = std::span<const std::string>;

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct Options {
    int deviceIndex = 0;  // into the device list, as the console takes GetDevice(0)
    bool db = false;      // gains in dB: plain numbers typed and only dB printed
};

class Session {
public:
    Session(driver::Link& link, std::ostream& out, std::ostream& err, Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The interface chosen with -d, opened; null once the reason has been
    // written to the error stream.
    CVelk1394* Device();
    // Every interface found at the first call.
    CVelk1394List& List();
    // After the interface stopped answering: the device list is built again
    // and the interface at the same index taken if it is of the same model.
    // Says nothing; null while it is not back.
    CVelk1394* Reconnect();

    std::ostream& Out() { return out; }
    std::ostream& Err() { return err; }
    const Options& GetOptions() const { return options; }

    // Writes "coralctl: <message>" to the error stream; returns kExitFailure.
    int Failure(const std::string& message);
    // Writes the message and the usage line; returns kExitUsage.
    int UsageError(const std::string& message, std::string_view usage);

private:
    driver::Link& link;
    std::ostream& out;
    std::ostream& err;
    Options options;
    std::unique_ptr<CVelk1394List> list;
    CVelk1394* device = nullptr;
};

// Writes "coralctl: <message>" and the usage line; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& message, std::string_view usage);

// Set by the Ctrl+C handler (interrupt.h); `meters --watch` stops at the next frame.
std::atomic<bool>& InterruptRequested();

}  // namespace coralctl
