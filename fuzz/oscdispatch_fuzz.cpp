// One UDP datagram to the console's OSC remote control, as its server hands
// it over: the dispatcher decodes it (liblo), sets or asks for values of a
// mixer model over a simulated interface, and answers. Every answer and
// every feedback packet it sends must decode again, each argument an int, a
// float that is a number, or a string, read by its tag as a client reads it;
// a subscriber is kept so that feedback is sent too, and the meters are
// polled after each input, so an input that subscribes to them gets them.
// The clock moves a little with every input, so subscriptions expire and
// complaints are rate-limited as in a real run.
#include <lo/lo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <variant>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/model/modeltable.h"
#include "console/remote/oscargs.h"
#include "console/remote/oscdispatcher.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"

namespace {

struct Rig : mixer::IDeskWindow {
    Rig()
        : sim(coralsim::Model::CB12, "01-fuzz"),
          link({&sim}),
          list(link),
          model(list.GetDevice(0), *FindModel(list.GetDevice(0)->ModelName())),
          dispatcher(
              model, [](const remote::Peer&, const void* data, size_t size) { Check(data, size); },
              [this] { return now; }, [](const std::string&) {}) {
        list.GetDevice(0)->Open();
        model.SetWindow(this);
    }

    static void Check(const void* data, size_t size) {
        std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        int result = 0;
        lo_message m = lo_message_deserialise(copy.data(), copy.size(), &result);
        if (!m) std::abort();
        const char* types = lo_message_get_types(m);
        lo_arg** argv = lo_message_get_argv(m);
        for (int i = 0; i < lo_message_get_argc(m); ++i) {
            const remote::OscValue value = remote::ReadOscArg(types[i], argv[i]);
            if (const float* f = std::get_if<float>(&value)) {
                if (!std::isfinite(*f)) std::abort();
            } else if (!std::holds_alternative<int32_t>(value) &&
                       !std::holds_alternative<std::string_view>(value)) {
                std::abort();
            }
        }
        lo_message_free(m);
    }

    void ShowBadCrc() override {}
    void UpdateCaption() override {}

    coralsim::Interface sim;
    driver::InProcessLink link;
    CVelk1394List list;
    mixer::MixerModel model;
    std::chrono::steady_clock::time_point now{};
    remote::OscDispatcher dispatcher;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    static const remote::Peer client{"127.0.0.1", 9001};
    rig.now += std::chrono::milliseconds(300);
    // A subscriber that hears the feedback of whatever this input changes.
    const std::vector<uint8_t> subscribe = {'/', 's', 'u', 'b', 's', 'c', 'r', 'i',
                                            'b', 'e', 0, 0, ',', 0, 0, 0};
    rig.dispatcher.HandlePacket(client, subscribe.data(), subscribe.size());
    rig.dispatcher.HandlePacket(client, data, size);
    rig.dispatcher.MetersPolled(rig.model.PollMeters());
    if (rig.dispatcher.Subscribers().size() > remote::kMaxSubscribers) std::abort();
    return 0;
}
