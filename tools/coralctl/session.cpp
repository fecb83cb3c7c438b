/*
 * Holds one run's state: the link, the two streams, the options, the device list built on first
 * use and the opened interface. Device goes through List, then GetDevice(deviceIndex), then Open,
 * and caches the result for later commands. Reconnect drops both and rebuilds them for a watch
 * that lost its interface. InterruptRequested is the one flag the Ctrl+C handler and the watch
 * loops share.
 */
#include "tools/coralctl/session.h"

#include <exception>

namespace coralctl {

Session::Session(driver::Link& link, std::ostream& out, std::ostream& err, Options options)
    : link(link), out(out), err(err), options(options) {}

Session::~Session() = default;

CVelk1394List& Session::List() {
    // The list is built once and reused, so list and a later Device call see the same enumeration.
    if (!list) list = std::make_unique<CVelk1394List>(link);
    return *list;
}

CVelk1394* Session::Device() {
    // A cached device is returned without reopening. A failed open is not cached, so each later
    // call tries again and reports again.
    if (device) return device;
    CVelk1394List& devices = List();
    if (devices.Count() == 0) {
        Failure("no CoralBeam interface found");
        return nullptr;
    }
    CVelk1394* chosen = devices.GetDevice(options.deviceIndex);
    if (!chosen) {
        Failure("no interface at index " + std::to_string(options.deviceIndex) + ": found " +
                std::to_string(devices.Count()) + " (see coralctl list)");
        return nullptr;
    }
    chosen->Open();
    if (!chosen->IsValid()) {
        Failure(std::string("could not open ") + chosen->DevicePath() + ": " + chosen->ErrorText());
        return nullptr;
    }
    device = chosen;
    return device;
}

CVelk1394* Session::Reconnect() {
    // The model name is copied before the list it came from is dropped. With no earlier device it
    // stays empty, and any model is accepted.
    const std::string model = device ? device->ModelName() : std::string();
    device = nullptr;
    list.reset();
    try {
        // An exception while enumerating counts as "not back yet", so the watch loop keeps polling
        // instead of ending.
        list = std::make_unique<CVelk1394List>(link);
    } catch (const std::exception&) {
        return nullptr;
    }
    CVelk1394* chosen = list->GetDevice(options.deviceIndex);
    // A different model at the same index is refused, so a watch never goes on with an interface
    // that was swapped.
    if (!chosen || (!model.empty() && model != chosen->ModelName())) return nullptr;
    chosen->Open();
    if (!chosen->IsValid()) return nullptr;
    device = chosen;
    return device;
}

int Session::Failure(const std::string& message) {
    err << "coralctl: " << message << '\n';
    return kExitFailure;
}

int Session::UsageError(const std::string& message, std::string_view usage) {
    return coralctl::UsageError(err, message, usage);
}

int UsageError(std::ostream& err, const std::string& message, std::string_view usage) {
    err << "coralctl: " << message << '\n' << "usage: coralctl " << usage << '\n';
    return kExitUsage;
}

std::atomic<bool>& InterruptRequested() {
    // A function-local static is created on first call; the handler and the loops reach the same
    // flag through it.
    static std::atomic<bool> requested{false};
    return requested;
}

}  // namespace coralctl
