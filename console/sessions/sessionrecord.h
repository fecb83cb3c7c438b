// The session record: the whole mixer set-up, the channel names and the gang
// states in 8192 little-endian bytes, the last four of them a CRC-32 of the
// rest. A session file and the session kept in the interface's flash are
// this record byte for byte, so every offset and size lives here and
// nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct ModelInfo;

namespace session {

// ---------------------------------------------------------------- whole record
inline constexpr size_t kRecordBytes = 8192;
inline constexpr uint32_t kRecordWords = kRecordBytes / 4;  // what `wordCount` must say
inline constexpr size_t kSlots = 24;      // input, pipe and bus entries the record has room for
inline constexpr size_t kGangBytes = 12;  // one gang byte per bus pair, room for 24 busses

// ---------------------------------------------------------------- top-level fields
inline constexpr size_t kWordCount = 0;
inline constexpr size_t kModelName = 4;
inline constexpr size_t kModelNameBytes = 32;  // at most 31 characters and a zero
inline constexpr size_t kFormatTag = 36;
inline constexpr uint32_t kFormatTagValue = 256;  // written, never looked at
inline constexpr size_t kFlags = 40;
inline constexpr size_t kInputs = 44;
inline constexpr size_t kInputEntryBytes = 24;
inline constexpr size_t kMonitor = 620;
inline constexpr size_t kMonitorCellBytes = 8;
inline constexpr size_t kMonitorRowBytes = kSlots * kMonitorCellBytes;  // 192 per input
inline constexpr size_t kInputGangs = 5228;
inline constexpr size_t kPipes = 5516;
inline constexpr size_t kPipeEntryBytes = 28;
inline constexpr size_t kPlaybackGangs = 6188;
inline constexpr size_t kBusses = 6200;
inline constexpr size_t kBusEntryBytes = 28;
inline constexpr size_t kMasterGangs = 6872;
inline constexpr size_t kDisplayedBus = 6888;  // 16-bit bus widened to 32 bits
inline constexpr size_t kClockSource = 6892;   // -1: the clock request failed
inline constexpr size_t kSampleRate = 6896;
inline constexpr size_t kCrc = 8188;           // CRC-32 of bytes 0 .. 8187

// ---------------------------------------------------------------- names
// A name field holds a channel label of at most 21 characters; its last
// byte is always zero.
inline constexpr size_t kNameBytes = 22;
inline constexpr size_t kNameChars = kNameBytes - 1;

// ---------------------------------------------------------------- entries
namespace input {  // 24 bytes per input
inline constexpr size_t kNominal = 0;
inline constexpr size_t kName = 2;
}  // namespace input
namespace cell {  // 8 bytes per (input, bus)
inline constexpr size_t kGain = 0;
inline constexpr size_t kPan = 4;
inline constexpr size_t kSolo = 5;
inline constexpr size_t kMute = 6;
}  // namespace cell
namespace pipe {  // 28 bytes per pipe
inline constexpr size_t kGain = 0;
inline constexpr size_t kMute = 4;
inline constexpr size_t kName = 6;
}  // namespace pipe
namespace bus {  // 28 bytes per bus
inline constexpr size_t kGain = 0;
inline constexpr size_t kMute = 4;
inline constexpr size_t kNominal = 5;
inline constexpr size_t kName = 6;
}  // namespace bus

static_assert(kInputs + kSlots * kInputEntryBytes == kMonitor);
static_assert(kMonitor + kSlots * kMonitorRowBytes == kInputGangs);
static_assert(kInputGangs + kSlots * kGangBytes == kPipes);
static_assert(kPipes + kSlots * kPipeEntryBytes == kPlaybackGangs);
static_assert(kPlaybackGangs + kGangBytes == kBusses);
static_assert(kBusses + kSlots * kBusEntryBytes == kMasterGangs);
static_assert(kMasterGangs + kGangBytes + 4 == kDisplayedBus);
static_assert(kCrc + 4 == kRecordBytes);
static_assert(input::kName + kNameBytes == kInputEntryBytes);
static_assert(pipe::kName + kNameBytes == kPipeEntryBytes);
static_assert(bus::kName + kNameBytes == kBusEntryBytes);

inline constexpr size_t InputEntry(int i) { return kInputs + size_t(i) * kInputEntryBytes; }
inline constexpr size_t MonitorCell(int i, int j) {
    return kMonitor + size_t(i) * kMonitorRowBytes + size_t(j) * kMonitorCellBytes;
}
inline constexpr size_t InputGangRow(int i) { return kInputGangs + size_t(i) * kGangBytes; }
inline constexpr size_t PipeEntry(int p) { return kPipes + size_t(p) * kPipeEntryBytes; }
inline constexpr size_t BusEntry(int b) { return kBusses + size_t(b) * kBusEntryBytes; }

// ---------------------------------------------------------------- the record
// The console's one record buffer: a capture fills it, a file or flash read
// overwrites it, the apply reads it.
struct alignas(4) Record {
    std::array<uint8_t, kRecordBytes> bytes{};

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
    uint32_t Word(size_t offset) const;
    int32_t Int(size_t offset) const { return static_cast<int32_t>(Word(offset)); }
    void PutWord(size_t offset, uint32_t value);
    uint8_t Byte(size_t offset) const { return bytes[offset]; }
    void PutByte(size_t offset, uint8_t value) { bytes[offset] = value; }

    // The name field at `offset` as text, at most 21 characters whatever the
    // field holds; `buffer` has room for 22 bytes.
    void GetName(size_t offset, char* buffer) const;
    std::string Name(size_t offset) const;
    // Writes at most 21 characters of `name` and zero-fills the rest of the field.
    void PutName(size_t offset, const char* name);
    // The stored model name, at most 31 characters.
    std::string ModelName() const;
};

// How many inputs, outputs and gang bytes of the record a model fills.
struct Counts {
    int inputs;   // analog + digital inputs
    int outputs;  // analog + digital outputs: pipes, busses, monitor busses
    int gangs;    // outputs / 2: one byte per bus pair
};
Counts CountsOf(const ModelInfo& model);

// The standard CRC-32 (the one of Ethernet and PNG): of "123456789" it is
// 0xCBF43926.
uint32_t SessionCrc(const uint8_t* bytes, size_t length);
// The CRC the record's bytes 0 .. 8187 call for.
uint32_t ComputedCrc(const Record& record);
// Stores ComputedCrc at the end of the record and returns it.
uint32_t Seal(Record& record);

enum class Check {
    Accepted,
    WrongSize,   // `wordCount` is not 2048: not a session record
    OtherModel,  // a session of another model
    BadCrc,      // damaged, or cut short
};
// The apply's three tests in its order: size word, model name (byte for
// byte up to the zero), CRC. `formatTag` is not looked at.
Check CheckSession(const Record& record, const char* modelName);

// What the console shows for a damaged session.
inline constexpr const char* kBadCrcText = "Bad program CRC, program not loaded!";
inline constexpr const char* kErrorCaption = "Mixquill Error";

}  // namespace session
