// Capture and apply: the session record filled from the interface and the
// console, and a record sent back to both. Plain C++ over the device object
// and the console's ISessionHost, so coralctl and the tests run them
// without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/sessions/sessionhost.h"
#include "console/sessions/sessionrecord.h"

class CVelk1394;
struct ModelInfo;

namespace session {

// Clears the record and fills it from the interface's mixer, clock and the
// host's names, gang memories, displayed bus and flags; returns the CRC it
// stored. Sends nothing that changes the interface. A request that fails
// leaves in its field what the get operation handed back; with
// `unanswered`, the offset of every such field is added to it.
uint32_t CaptureSession(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                        Record& record, std::vector<size_t>* unanswered = nullptr);

// Checks the record against the interface's model (a damaged one makes the
// host show the CRC message); unless `checkOnly`, sends it to the interface
// and the host. Returns 1 when accepted, 0 when refused (nothing sent).
// Every channel gets its own stored values: no gang follows another.
int ApplySession(CVelk1394& device, const ModelInfo& model, ISessionHost& host, Record& record,
                 bool checkOnly);

}  // namespace session
