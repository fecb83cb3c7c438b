#include "console/sessions/flashsession.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "console/sessions/capture.h"
#include "console/model/modelinfo.h"
#include "device/velk1394.h"

namespace session {
namespace {

uint32_t BlockAddress(size_t n) { return kFlashArea + uint32_t(n * kFlashBlockBytes); }

std::string Numbered(const char* analog, const char* digital, int channel, int analogCount) {
    char text[kNameBytes + 16];
    if (channel < analogCount)
        std::snprintf(text, sizeof text, analog, channel + 1);
    else
        std::snprintf(text, sizeof text, digital, channel - analogCount + 1);
    return text;
}

void NamesFromRecord(const Counts& n, ISessionHost& host, Record& record) {
    for (int i = 0; i < n.inputs; ++i) {
        // The stored field may lack its zero; the label takes 21 characters.
        record.PutByte(InputEntry(i) + input::kName + kNameChars, 0);
        host.SetInputName(i, record.Name(InputEntry(i) + input::kName).c_str());
    }
    for (int i = 0; i < n.inputs; ++i)
        host.LoadInputGangs(i, record.data() + InputGangRow(i), n.gangs);
    for (int p = 0; p < n.outputs; ++p) {
        host.SetPipeName(p, record.Name(PipeEntry(p) + pipe::kName).c_str());
        host.LoadPlaybackGangs(p, record.data() + kPlaybackGangs, n.gangs);
    }
    // Bus names come back whole, as the user typed them.
    for (int b = 0; b < n.outputs; ++b)
        host.SetBusName(b, record.Name(BusEntry(b) + bus::kName).c_str());
    host.LoadMasterGangs(record.data() + kMasterGangs, n.gangs);
}

void DefaultNames(const ModelInfo& model, const Counts& n, ISessionHost& host) {
    uint8_t engaged[kGangBytes];
    std::fill(std::begin(engaged), std::end(engaged), uint8_t(1));
    for (int i = 0; i < n.inputs; ++i) host.SetInputName(i, DefaultInputName(model, i).c_str());
    for (int i = 0; i < n.inputs; ++i) host.LoadInputGangs(i, engaged, n.gangs);
    for (int p = 0; p < n.outputs; ++p) {
        host.SetPipeName(p, DefaultPipeName(model, p).c_str());
        host.LoadPlaybackGangs(p, engaged, n.gangs);
    }
    for (int b = 0; b < n.outputs; ++b) host.SetBusName(b, DefaultBusName(model, b).c_str());
    host.LoadMasterGangs(engaged, n.gangs);
}

}  // namespace

bool SaveSessionToFlash(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                        Record& record) {
    CaptureSession(device, model, host, record);
    if (!device.EraseFlash(kFlashArea)) return false;
    if (!device.WaitFlashReady()) return false;
    // Once the sector is erased every block is sent, whatever became of the
    // one before: a lost block costs only itself, and the next start reports
    // the damage through the CRC.
    bool complete = true;
    uint32_t words[kFlashBlockWords];
    for (size_t n = 0; n < kFlashBlocks; ++n) {
        for (size_t w = 0; w < kFlashBlockWords; ++w)
            words[w] = record.Word(n * kFlashBlockBytes + w * 4);
        complete &= device.WriteFlash(BlockAddress(n), kFlashBlockWords, words);
        complete &= device.WaitFlashReady();
    }
    return complete;
}

bool ReadSessionArea(CVelk1394& device, Record& record) {
    uint32_t words[kFlashBlockWords];
    for (size_t n = 0; n < kFlashBlocks; ++n) {
        uint32_t result = 0;
        if (!device.ReadFlash(BlockAddress(n), kFlashBlockWords, words, result)) return false;
        for (size_t w = 0; w < kFlashBlockWords; ++w)
            record.PutWord(n * kFlashBlockBytes + w * 4, words[w]);
    }
    return true;
}

int ReadSessionFromFlash(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                         Record& record) {
    if (!ReadSessionArea(device, record)) return 0;
    if (!ApplySession(device, model, host, record, true)) return 0;
    host.SetSessionName(kFlashSessionName);
    host.UpdateCaption();
    return 1;
}

void LoadStartupNames(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                      Record& record) {
    const Counts n = CountsOf(model);
    if (ReadSessionFromFlash(device, model, host, record))
        NamesFromRecord(n, host, record);
    else
        DefaultNames(model, n, host);
}

std::string DefaultInputName(const ModelInfo& model, int input) {
    return Numbered("IN A%d", "IN D%d", input, model.analogInputs);
}

std::string DefaultPipeName(const ModelInfo& model, int pipe) {
    return Numbered("PLAY A%d", "PLAY D%d", pipe, model.analogOutputs);
}

std::string DefaultBusName(const ModelInfo& model, int bus) {
    return Numbered("OUT A%d", "OUT D%d", bus, model.analogOutputs);
}

}  // namespace session
