// A session record from a file or the flash, as the console and coralctl
// take it: the three checks, then the apply against a simulated interface
// of the record's model, and coralctl's text and JSON of it. Every input is
// tried twice: as it is (almost always refused by its CRC) and sealed with
// the CRC it calls for, so the apply sees every field the fuzzer makes up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/sessions/capture.h"
#include "console/sessions/sessionrecord.h"
#include "console/model/modelinfo.h"
#include "console/model/modeltable.h"
#include "device/velk1394.h"
#include "sim/inprocess_link.h"
#include "sim/interface.h"
#include "tests/sessions/fake_host.h"
#include "tools/coralctl/session_text.h"

namespace {

// One interface of each model for the whole run, switched off and on before
// every input: building one (its 2 MiB flash) costs more than an apply,
// and the power cycle brings back everything an apply changes.
coralsim::Interface& Simulator(bool cb12) {
    static coralsim::Interface cb8Sim(coralsim::Model::CB8, "01-fuzz");
    static coralsim::Interface cb12Sim(coralsim::Model::CB12, "01-fuzz");
    coralsim::Interface& sim = cb12 ? cb12Sim : cb8Sim;
    sim.PowerCycle();
    return sim;
}

void Apply(session::Record record) {
    // The record's own model when it names one the simulator has, so a
    // sealed record gets past the model check.
    const bool cb12 = record.ModelName() == "CoralBeam12";
    driver::InProcessLink link({&Simulator(cb12)});
    CVelk1394List list(link);
    CVelk1394* device = list.GetDevice(0);
    if (!device || !device->IsValid()) std::abort();
    device->Open();
    const ModelInfo* model = FindModel(device->ModelName());
    if (!model) std::abort();

    sessiontest::FakeHost host(model->busCount);
    const session::Check check = session::CheckSession(record, device->ModelName());
    const int applied = session::ApplySession(*device, *model, host, record, false);
    if (applied != (check == session::Check::Accepted ? 1 : 0)) std::abort();
    if (host.badCrcShown != (check == session::Check::BadCrc ? 1 : 0)) std::abort();
    if (!applied) return;

    // Names arrive cut to a label's 21 characters.
    for (const auto* names : {&host.inputNames, &host.pipeNames, &host.busNames})
        for (const std::string& name : *names)
            if (name.size() > session::kNameChars) std::abort();

    const auto lines = coralctl::SessionLines(record, *model);
    const std::string json = coralctl::SessionJson(record, *model);
    if (lines.empty() || json.empty() || !coralctl::SessionDiff(record, record, *model).empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    session::Record record;
    std::memcpy(record.data(), data, std::min(size, session::kRecordBytes));
    Apply(record);
    if (session::CheckSession(record, record.ModelName().c_str()) == session::Check::BadCrc) {
        session::Seal(record);
        Apply(record);
    }
    return 0;
}
