// The CoralBeam driver's wire formats: every control code, record offset,
// size and operation code in one place. The device layer builds requests
// from these and the simulated interface parses them with the same names,
// so the two can never disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

// ---------------------------------------------------------------- codes
// CTL_CODE(FILE_DEVICE_SOUND, 0x801 / 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS)
inline constexpr uint32_t kCommandCode = 0x1D2004;
inline constexpr uint32_t kDriverControlCode = 0x1D2008;

// {8E0985CA-509A-4718-A8A5-EF0CFC99EE87}
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
inline constexpr Guid kInterfaceClass = {
    0x8E0985CA, 0x509A, 0x4718, {0xA8, 0xA5, 0xEF, 0x0C, 0xFC, 0x99, 0xEE, 0x87}};

// ---------------------------------------------------------------- request block
// 73 little-endian words; the same bytes are input and output of the call.
inline constexpr size_t kBlockWords = 73;
inline constexpr size_t kBlockBytes = kBlockWords * 4;  // 292

inline constexpr size_t kWordStatus = 0;    // out: driver status
inline constexpr size_t kWordSize = 1;      // in: size word
inline constexpr size_t kWordReserved = 2;  // in: 0, written once
inline constexpr size_t kWordCategory = 4;  // in
inline constexpr size_t kWordCode = 5;      // in
inline constexpr size_t kWordResult = 6;    // out: result word
inline constexpr size_t kWordParam1 = 7;
inline constexpr size_t kWordParam2 = 8;
inline constexpr size_t kWordParam3 = 9;
inline constexpr size_t kWordData = 9;      // data area: words 9..72
inline constexpr size_t kDataWords = kBlockWords - kWordData;  // 64

inline constexpr size_t kHeaderBytes = 28;  // words 0..6, the reply envelope

// Driver status (word 0) and result word (word 6) values.
inline constexpr uint32_t kStatusOk = 0;
inline constexpr uint32_t kStatusBusy = 0xC0120090;  // driver cannot take it now: retry
inline constexpr uint32_t kStatusInvalid = 0xC000000D;  // malformed request (any other value fails)
inline constexpr uint32_t kResultOk = 0;
inline constexpr uint32_t kResultBusy = 12;  // interface busy: retry
inline constexpr uint32_t kResultFailed = 1;
inline constexpr uint32_t kResultNotReady = 1;  // flash ready query: still erasing or writing

// Categories (word 4).
enum Category : uint32_t {
    kCatDevice = 0,
    kCatFlash = 1,
    kCatClock = 3,
    kCatBus = 4,
    kCatInput = 5,
    kCatPipe = 6,
    kCatMonitor = 8,
};

// One block operation: what goes in words 1, 4 and 5, how many bytes are
// sent, and the length of the output buffer the driver may fill.
struct Op {
    uint32_t category;
    uint32_t code;
    uint32_t sizeWord;
    uint32_t sent;
    uint32_t out;
};

namespace op {
// device (category 0)
inline constexpr Op kGetHardwareCaps{kCatDevice, 0, 6, 28, 204};
inline constexpr Op kGetMeters{kCatDevice, 1, 6, 28, 0};  // out: the meter reply length
// monitor mix (category 8): input, bus, value
inline constexpr Op kSetMonitorGain{kCatMonitor, 0, 9, 40, 40};
inline constexpr Op kGetMonitorGain{kCatMonitor, 1, 9, 40, 40};
inline constexpr Op kSetMonitorMute{kCatMonitor, 2, 9, 40, 40};
inline constexpr Op kGetMonitorMute{kCatMonitor, 3, 9, 40, 40};
inline constexpr Op kSetMonitorSolo{kCatMonitor, 4, 9, 40, 40};
inline constexpr Op kGetMonitorSolo{kCatMonitor, 5, 9, 40, 40};
inline constexpr Op kSetMonitorPan{kCatMonitor, 6, 9, 40, 40};
inline constexpr Op kGetMonitorPan{kCatMonitor, 7, 9, 40, 40};
// playback pipes (category 6): pipe, value
inline constexpr Op kSetPipeOutGain{kCatPipe, 0, 8, 36, 36};
inline constexpr Op kGetPipeOutGain{kCatPipe, 1, 8, 36, 36};
inline constexpr Op kSetPipeOutMute{kCatPipe, 2, 8, 36, 36};
inline constexpr Op kGetPipeOutMute{kCatPipe, 3, 8, 36, 36};
// inputs (category 5): input, value
inline constexpr Op kSetInputNominal{kCatInput, 8, 8, 36, 36};
inline constexpr Op kGetInputNominal{kCatInput, 9, 8, 36, 36};
// output busses (category 4): bus or output, value
inline constexpr Op kSetBusOutGain{kCatBus, 0, 8, 36, 36};
inline constexpr Op kGetBusOutGain{kCatBus, 1, 8, 36, 36};
inline constexpr Op kSetBusOutMute{kCatBus, 2, 8, 36, 36};
inline constexpr Op kGetBusOutMute{kCatBus, 3, 8, 36, 36};
inline constexpr Op kSetOutputNominal{kCatBus, 8, 8, 36, 36};
inline constexpr Op kGetOutputNominal{kCatBus, 9, 8, 36, 36};
// clock and flags (category 3)
inline constexpr Op kSetClock{kCatClock, 0, 9, 40, 28};   // source, rate, 0
inline constexpr Op kGetClock{kCatClock, 1, 9, 28, 40};   // -> words 7, 8
inline constexpr Op kSetClearFlags{kCatClock, 3, 8, 36, 28};  // set mask, clear mask
inline constexpr Op kGetFlags{kCatClock, 4, 7, 28, 32};   // -> word 7
// flash (category 1): address, count, data area
inline constexpr Op kEraseFlash{kCatFlash, 0, 7, 32, 292};
inline constexpr Op kReadFlash{kCatFlash, 1, 8, 36, 292};
inline constexpr Op kWriteFlash{kCatFlash, 2, 72, 292, 292};
inline constexpr Op kGetFlashReady{kCatFlash, 3, 8, 28, 292};
}  // namespace op

// ---------------------------------------------------------------- driver-control record
inline constexpr size_t kControlWords = 16;
inline constexpr size_t kControlBytes = kControlWords * 4;  // 64
inline constexpr size_t kControlWordZero = 1;      // always 0
inline constexpr size_t kControlWordFunction = 2;
inline constexpr size_t kControlWordArgument = 3;
inline constexpr uint32_t kFunctionDriverInfo = 3;
inline constexpr uint32_t kFunctionSetBufferSize = 9;
inline constexpr size_t kDriverInfoReplyOffset = 12;  // record at bytes 12..47 of the reply

// ---------------------------------------------------------------- hardware capabilities
inline constexpr size_t kCapsBytes = 176;
inline constexpr size_t kCapsReplyOffset = 28;  // in the GetHardwareCaps reply
namespace caps {
inline constexpr size_t kVendorWord = 4;      // bits 31..8: vendor ID
inline constexpr size_t kModelCode = 12;
inline constexpr size_t kModelName = 52;      // zero-terminated
inline constexpr size_t kModelNameBytes = 32;
inline constexpr size_t kClockSources = 84;   // bit j: source j selectable
inline constexpr size_t kPipeCount = 88;
inline constexpr size_t kOutputMeterCount = 96;
inline constexpr size_t kInputMeterCount = 100;
inline constexpr size_t kFirmwareVersion = 160;
inline constexpr size_t kFirmwareVersion2 = 164;
}  // namespace caps

// The maker's vendor ID, bits 31..8 of the vendor word.
inline constexpr uint32_t kVendorId = 0x0A1CB0;
inline constexpr uint32_t kVendorShift = 8;
inline constexpr uint32_t MakeVendorWord(uint32_t vendorId) { return vendorId << kVendorShift; }

inline constexpr uint32_t kModelCodeCB8 = 0xCB8;
inline constexpr uint32_t kModelCodeCB12 = 0xCB12;
// The model names the capabilities record carries; the console recognises
// an interface by its name.
inline constexpr char kModelNameCB8[] = "CoralBeam8";
inline constexpr char kModelNameCB12[] = "CoralBeam12";

// ---------------------------------------------------------------- driver information
inline constexpr size_t kDriverInfoBytes = 36;
namespace driverinfo {
inline constexpr size_t kDriverVersion = 0;
inline constexpr size_t kMinBufferSize = 20;
inline constexpr size_t kMaxBufferSize = 24;
inline constexpr size_t kBufferSize = 32;
}  // namespace driverinfo
inline constexpr uint32_t kBufferSizeStep = 32;  // buffer sizes are multiples of this

// ---------------------------------------------------------------- meter reply
namespace meters {
inline constexpr size_t kStatusWord = 28;  // bits 0..5 clock present, 8 MIDI in, 9 MIDI out
inline constexpr size_t kValues = 64;      // signed 32-bit linear peaks
inline constexpr uint32_t kMidiInBit = 1u << 8;
inline constexpr uint32_t kMidiOutBit = 1u << 9;
inline constexpr uint32_t kClockPresentMask = 0x3F;  // bits 0..5
inline constexpr double kFullScale = 2147483648.0;   // a peak of 2^31 is 0 dBFS
}  // namespace meters
inline constexpr size_t MeterReplyBytes(uint32_t outputMeters, uint32_t inputMeters) {
    return (size_t(outputMeters) + inputMeters) * 4 + meters::kValues;
}
// More meter values than this in a capabilities record is not a real interface.
inline constexpr uint32_t kMaxMeterValues = 256;

// ---------------------------------------------------------------- clock
inline constexpr int kClockSourceCount = 6;  // Internal, 1394, Word, SPDIF, ADAT, MTC
inline constexpr const char* kClockSourceNames[kClockSourceCount] = {
    "Internal", "1394", "Word", "SPDIF", "ADAT", "MTC"};
inline constexpr int kSampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

// Flag word bits.
inline constexpr uint32_t kFlagApplied = 1u << 0;       // set whenever session flags are applied
inline constexpr uint32_t kFlagProfessional = 1u << 1;  // digital out AES/EBU (clear: S/PDIF)

// Nominal levels as set, and as an output reports "-10".
inline constexpr int32_t kNominalPlus4 = 0;
inline constexpr int32_t kNominalMinus10 = 2;
inline constexpr int32_t kOutputNominalMinus10Readback = -2;

// Linear gain: signed 32-bit amplitude factor with 24 fraction bits.
inline constexpr int32_t kUnityGain = 16777216;

// Monitor pan: 0 hard left .. 255 hard right.
inline constexpr int32_t kPanLeft = 0;
inline constexpr int32_t kPanCentre = 127;
inline constexpr int32_t kPanRight = 255;

// ---------------------------------------------------------------- flash
inline constexpr uint32_t kFlashBytes = 0x200000;
inline constexpr uint32_t kFlashWords = kFlashBytes / 4;
inline constexpr uint32_t kSmallSectorLimit = 0x10000;  // 8 KiB sectors below this
inline constexpr uint32_t kSmallSectorBytes = 0x2000;
inline constexpr uint32_t kLargeSectorBytes = 0x10000;
inline constexpr uint32_t kErasedWord = 0xFFFFFFFF;
inline constexpr uint32_t kFlashMaxWords = 64;  // per read or write request
inline constexpr uint32_t kSessionSector = 0xE000;
// Version words of the two firmware images, at the end of each image region.
inline constexpr uint32_t kFirmwareVersionAddress = 0xFFFF8;
inline constexpr uint32_t kFirmwareVersion2Address = 0x13FFF8;
// The two firmware image regions; each ends in its version word and a tail word.
inline constexpr uint32_t kFirmwareRegionAddress = 0xC0000;
inline constexpr uint32_t kFirmwareRegionWords = 65536;
inline constexpr uint32_t kFirmwareRegion2Address = 0x100000;
inline constexpr uint32_t kFirmwareRegion2Words = 65536;
inline constexpr uint32_t kRegionVersionFromEnd = 8;  // bytes before the region's end
inline constexpr uint32_t kRegionTailFromEnd = 4;
static_assert(kFirmwareRegionAddress + kFirmwareRegionWords * 4 - kRegionVersionFromEnd ==
              kFirmwareVersionAddress);
static_assert(kFirmwareRegion2Address + kFirmwareRegion2Words * 4 - kRegionVersionFromEnd ==
              kFirmwareVersion2Address);

inline constexpr uint32_t SectorBytes(uint32_t address) {
    return address < kSmallSectorLimit ? kSmallSectorBytes : kLargeSectorBytes;
}
inline constexpr uint32_t SectorStart(uint32_t address) {
    return address & ~(SectorBytes(address) - 1);
}

// ---------------------------------------------------------------- version words
// major in bits 31..24, minor 23..16, build 15..8; bits 7..0 compare but are not shown.
inline constexpr uint32_t VersionMajor(uint32_t v) { return v >> 24; }
inline constexpr uint32_t VersionMinor(uint32_t v) { return (v >> 16) & 0xFF; }
inline constexpr uint32_t VersionBuild(uint32_t v) { return (v >> 8) & 0xFF; }
inline constexpr uint32_t MakeVersion(uint32_t major, uint32_t minor, uint32_t build,
                                      uint32_t low = 0) {
    return (major << 24) | (minor << 16) | (build << 8) | (low & 0xFF);
}

// ---------------------------------------------------------------- little-endian access
inline uint32_t GetU32(const void* base, size_t offset) {
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const void* base, size_t offset) {
    return static_cast<int32_t>(GetU32(base, offset));
}
inline void PutU32(void* base, size_t offset, uint32_t value) {
    auto* p = static_cast<uint8_t*>(base) + offset;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}
inline uint32_t GetWord(const void* base, size_t word) { return GetU32(base, word * 4); }
inline void PutWord(void* base, size_t word, uint32_t value) { PutU32(base, word * 4, value); }

// ---------------------------------------------------------------- socket link protocol
// request: u32 control code, u32 input length, u32 output length, input bytes
// reply:   u32 ok (1/0), u32 bytes returned (<= output length), that many bytes
inline constexpr size_t kSocketRequestHeader = 12;
inline constexpr size_t kSocketReplyHeader = 8;
inline constexpr uint32_t kSocketMaxLength = 65536;  // larger is a protocol error
inline constexpr const char* kSocketSuffix = ".sock";

}  // namespace wire
