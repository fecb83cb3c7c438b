/*
 * Copies the mixer state between the device, the host interface and a fixed-layout session record.
 * CaptureSession zeroes the record and writes its header. It then reads inputs, the monitor
 * matrix, pipes and busses, then the gangs, displayed bus and clock, and seals the record last,
 * once every field is in place. ApplySession checks the record against the device's model name. If
 * accepted, it writes back the flags, the same sections in the same order, then gangs, clock and
 * the displayed bus. A read the device does not answer still stores its zero, and its offset can
 * be listed through Misses.
 */
#include "console/sessions/capture.h"

#include <cstring>

#include "console/model/modelinfo.h"
#include "device/velk1394.h"

namespace session {
namespace {

// Where the offsets of unanswered fields go; nowhere when nobody asked.
struct Misses {
    std::vector<size_t>* offsets = nullptr;
    // When no list is given, misses are not recorded.
    void Note(bool answered, size_t offset) const {
        if (!answered && offsets) offsets->push_back(offset);
    }
};

// The record keeps the low byte of every pan, solo, mute and nominal level.
uint8_t Low(int32_t value) { return uint8_t(uint32_t(value) & 0xFF); }

// The host's names come through a zeroed buffer of a whole label, so a name
// shorter than its field leaves no stray bytes behind it.
template <typename Get>
void CaptureName(Record& record, size_t offset, Get get) {
    char buffer[kNameBytes] = {};
    get(buffer);
    // The terminator at kNameChars caps a name the host filled to the end of the buffer.
    buffer[kNameChars] = 0;
    record.PutName(offset, buffer);
}

void CaptureInputs(CVelk1394& device, ISessionHost& host, const Counts& n, Record& record,
                   const Misses& misses) {
    for (int i = 0; i < n.inputs; ++i) {
        int32_t level = 0;
        // The miss is noted before the write, and an unanswered read still stores its starting
        // zero.
        misses.Note(device.GetInputNominal(i, level), InputEntry(i) + input::kNominal);
        record.PutByte(InputEntry(i) + input::kNominal, Low(level));
        CaptureName(record, InputEntry(i) + input::kName,
                    [&](char* buffer) { host.GetInputName(i, buffer); });
    }
}

void CaptureMonitor(CVelk1394& device, ISessionHost& host, const Counts& n, Record& record,
                    const Misses& misses) {
    for (int i = 0; i < n.inputs; ++i) {
        for (int j = 0; j < n.outputs; ++j) {
            int32_t gain = 0, pan = 0, solo = 0, mute = 0;
            const size_t at = MonitorCell(i, j);
            misses.Note(device.GetMonitorGain(i, j, gain), at + cell::kGain);
            misses.Note(device.GetMonitorPan(i, j, pan), at + cell::kPan);
            misses.Note(device.GetMonitorSolo(i, j, solo), at + cell::kSolo);
            misses.Note(device.GetMonitorMute(i, j, mute), at + cell::kMute);
            // Gain keeps all 32 bits; pan, solo and mute keep only their low byte.
            record.PutWord(at + cell::kGain, uint32_t(gain));
            record.PutByte(at + cell::kPan, Low(pan));
            record.PutByte(at + cell::kSolo, Low(solo));
            record.PutByte(at + cell::kMute, Low(mute));
        }
        // Odd strips hold no gang memory and leave their row zero.
        host.SaveInputGangs(i, record.data() + InputGangRow(i), n.gangs);
    }
}

// The output nominal levels are read in the pipe loop and kept in the bus
// entries: one loop over the output count serves both.
void CapturePipes(CVelk1394& device, ISessionHost& host, const Counts& n, Record& record,
                  const Misses& misses) {
    for (int p = 0; p < n.outputs; ++p) {
        int32_t level = 0, gain = 0, mute = 0;
        misses.Note(device.GetOutputNominal(p, level), BusEntry(p) + bus::kNominal);
        record.PutByte(BusEntry(p) + bus::kNominal, Low(level));
        misses.Note(device.GetPipeOutGain(p, gain), PipeEntry(p) + pipe::kGain);
        misses.Note(device.GetPipeOutMute(p, mute), PipeEntry(p) + pipe::kMute);
        record.PutWord(PipeEntry(p) + pipe::kGain, uint32_t(gain));
        record.PutByte(PipeEntry(p) + pipe::kMute, Low(mute));
        CaptureName(record, PipeEntry(p) + pipe::kName,
                    [&](char* buffer) { host.GetPipeName(p, buffer); });
        // Only the left playback strip has gang memory; the others refuse.
        host.SavePlaybackGangs(p, record.data() + kPlaybackGangs, n.gangs);
    }
}

void CaptureBusses(CVelk1394& device, ISessionHost& host, const Counts& n, Record& record,
                   const Misses& misses) {
    for (int b = 0; b < n.outputs; ++b) {
        int32_t gain = 0, mute = 0;
        misses.Note(device.GetBusOutGain(b, gain), BusEntry(b) + bus::kGain);
        misses.Note(device.GetBusOutMute(b, mute), BusEntry(b) + bus::kMute);
        record.PutWord(BusEntry(b) + bus::kGain, uint32_t(gain));
        record.PutByte(BusEntry(b) + bus::kMute, Low(mute));
        CaptureName(record, BusEntry(b) + bus::kName,
                    [&](char* buffer) { host.GetBusName(b, buffer); });
    }
}

void ApplyInputs(CVelk1394& device, ISessionHost& host, const Counts& n, const Record& record) {
    for (int i = 0; i < n.inputs; ++i) {
        host.SetInputName(i, record.Name(InputEntry(i) + input::kName).c_str());
        device.SetInputNominal(i, record.Byte(InputEntry(i) + input::kNominal));
    }
}

// Returns the solos on even busses: the console counts a solo once per bus
// pair.
int32_t ApplyMonitor(CVelk1394& device, ISessionHost& host, const Counts& n, const Record& record) {
    int32_t solos = 0;
    for (int i = 0; i < n.inputs; ++i) {
        for (int j = 0; j < n.outputs; ++j) {
            const size_t at = MonitorCell(i, j);
            device.SetMonitorGain(i, j, record.Int(at + cell::kGain));
            device.SetMonitorPan(i, j, record.Byte(at + cell::kPan));
            const uint8_t solo = record.Byte(at + cell::kSolo);
            // Any nonzero byte counts as a solo.
            device.SetMonitorSolo(i, j, solo);
            // Example: an input soloed on busses 0 and 1 counts once, at bus 0.
            if (solo != 0 && j % 2 == 0) ++solos;
            device.SetMonitorMute(i, j, record.Byte(at + cell::kMute));
        }
        host.LoadInputGangs(i, record.data() + InputGangRow(i), n.gangs);
    }
    return solos;
}

void ApplyPipes(CVelk1394& device, ISessionHost& host, const Counts& n, const Record& record) {
    for (int p = 0; p < n.outputs; ++p) {
        device.SetPipeOutGain(p, record.Int(PipeEntry(p) + pipe::kGain));
        device.SetPipeOutMute(p, record.Byte(PipeEntry(p) + pipe::kMute));
        host.SetPipeName(p, record.Name(PipeEntry(p) + pipe::kName).c_str());
        host.LoadPlaybackGangs(p, record.data() + kPlaybackGangs, n.gangs);
    }
}

// Bus names come back whole (21 characters), like every other name.
void ApplyBusses(CVelk1394& device, ISessionHost& host, const Counts& n, const Record& record) {
    for (int b = 0; b < n.outputs; ++b) {
        device.SetBusOutGain(b, record.Int(BusEntry(b) + bus::kGain));
        device.SetBusOutMute(b, record.Byte(BusEntry(b) + bus::kMute));
        host.SetBusName(b, record.Name(BusEntry(b) + bus::kName).c_str());
        // The output nominal level, read in the pipe loop on capture, is restored here from the
        // bus entry.
        device.SetOutputNominal(b, record.Byte(BusEntry(b) + bus::kNominal));
    }
}

}  // namespace

uint32_t CaptureSession(CVelk1394& device, const ModelInfo& model, ISessionHost& host,
                        Record& record, std::vector<size_t>* unanswered) {
    const Counts n = CountsOf(model);
    const Misses misses{unanswered};
    // Zeroing first leaves zero in every byte no field writes, including the tail of a short model
    // name.
    record.bytes.fill(0);
    record.PutWord(kWordCount, kRecordWords);
    // At most kModelNameBytes - 1 characters are copied, so the last byte keeps the zero from the
    // fill.
    std::strncpy(reinterpret_cast<char*>(record.data() + kModelName), device.ModelName(),
                 kModelNameBytes - 1);
    record.PutWord(kFormatTag, kFormatTagValue);
    // The applied flag is always set in the stored flags.
    record.PutWord(kFlags, host.InterfaceFlags() | wire::kFlagApplied);
    CaptureInputs(device, host, n, record, misses);
    CaptureMonitor(device, host, n, record, misses);
    CapturePipes(device, host, n, record, misses);
    CaptureBusses(device, host, n, record, misses);
    host.SaveMasterGangs(record.data() + kMasterGangs, n.gangs);
    record.PutWord(kDisplayedBus, host.DisplayedBus());
    // If the device does not fill them, the record stores -1 as 0xFFFFFFFF.
    int32_t source = -1, rate = -1;
    device.GetClock(source, rate);
    record.PutWord(kClockSource, uint32_t(source));
    record.PutWord(kSampleRate, uint32_t(rate));
    // Returns what Seal returns. Seal must stay last, after every field is written.
    return Seal(record);
}

int ApplySession(CVelk1394& device, const ModelInfo& model, ISessionHost& host, Record& record,
                 bool checkOnly) {
    const Check check = CheckSession(record, device.ModelName());
    // Only a bad CRC is reported through the host; every other rejection returns 0 without a
    // report.
    if (check == Check::BadCrc) host.ShowBadCrc();
    if (check != Check::Accepted) return 0;
    // A check-only call returns 1 for an accepted record without touching the device or the host.
    if (checkOnly) return 1;

    const Counts n = CountsOf(model);
    const uint32_t flags = record.Word(kFlags) | wire::kFlagApplied;
    host.SetInterfaceFlags(flags);
    // Sets the stored flags, then clears their complement.
    device.SetFlags(flags);
    device.ClearFlags(~flags);
    // The count is reset before the monitor is applied, then set to the solos it restored.
    host.SetSoloCount(0);
    ApplyInputs(device, host, n, record);
    host.SetSoloCount(ApplyMonitor(device, host, n, record));
    ApplyPipes(device, host, n, record);
    ApplyBusses(device, host, n, record);
    host.LoadMasterGangs(record.data() + kMasterGangs, n.gangs);
    device.SetClock(record.Int(kClockSource), record.Int(kSampleRate));
    // Judged on all 32 stored bits: a value past 16 bits must not wrap onto
    // a bus that exists.
    const uint32_t displayed = record.Word(kDisplayedBus);
    // Example: with 8 busses, a stored 0x00010003 is ignored rather than taken as bus 3.
    if (displayed < uint32_t(model.busCount)) host.SelectBus(uint16_t(displayed));
    return 1;
}

}  // namespace session
