#include "console/sessions/flashsession.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "console/sessions/capture.h"
#include "console/model/modelinfo.h"
#include "device/velk1394.h"

namespace session {
namespace {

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
    // A capture the interface did not wholly answer would store silence
    // over the session the flash holds: nothing is erased or written.
    const uint64_t failedBefore = device.FailedRequests();
    CaptureSession(device, model, host, record);
    if (device.FailedRequests() != failedBefore) return false;
    if (!device.EraseFlash(kFlashArea)) return false;
    if (!device.WaitFlashReady()) return false;
    // Once the sector is erased every block is sent, whatever became of the
    // one before: a lost block costs only itself, and the next start reports
    // the damage through the CRC.
    std::array<uint32_t, kRecordWords> words;
    for (size_t w = 0; w < kRecordWords; ++w) words[w] = record.Word(w * 4);
    bool ready = true;
    const auto wait = [&](const CVelk1394::FlashBlock&) {
        ready &= device.WaitFlashReady();
        return true;
    };
    const bool written = device.WriteFlashRange(kFlashArea, kRecordWords, words.data(), wait);
    return written && ready;
}

// Each block goes into the record as soon as it has been read.
bool ReadSessionArea(CVelk1394& device, Record& record) {
    std::array<uint32_t, kRecordWords> words;
    const auto keep = [&](const CVelk1394::FlashBlock& b) {
        if (!b.ok) return false;
        for (uint32_t w = b.first; w < b.first + b.count; ++w) record.PutWord(w * 4, words[w]);
        return true;
    };
    return device.ReadFlashRange(kFlashArea, kRecordWords, words.data(), keep);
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
