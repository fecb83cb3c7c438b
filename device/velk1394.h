// One CoralBeam interface as the programs see it, and the list of the
// interfaces found at one moment. Every request goes through one request
// block and one retrying transport; operations return a success flag and
// never throw.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/link/link.h"
#include "device/wire.h"

class CVelk1394 {
public:
    // Opens the interface, reads its capabilities and driver information and
    // closes it again. Always yields an object; IsValid() tells if it is usable.
    CVelk1394(driver::Link& link, const std::string& path, driver::InterfaceSet* set,
              int memberIndex);
    ~CVelk1394();
    CVelk1394(const CVelk1394&) = delete;
    CVelk1394& operator=(const CVelk1394&) = delete;

    bool IsValid() const { return valid != 0; }
    // Mixer, clock, flag, meter and flash requests that failed since the
    // object was made: no answer, a refusal, or busy to the last attempt. A caller that must not act on a partial
    // picture compares it before and after its requests.
    uint64_t FailedRequests() const { return failedRequests.load(std::memory_order_relaxed); }
    const char* ErrorText() const { return errorText; }
    const char* DevicePath() const { return devicePath; }
    int OpenCount() const { return openCount; }
    CVelk1394* Next() const { return next; }
    // The link it was found through, to look for interfaces again.
    driver::Link& UsedLink() const { return link; }

    void Open();
    void Close();

    // ---- capabilities and driver information
    const uint8_t* Caps() const { return caps.data(); }
    uint32_t VendorWord() const;
    uint32_t ModelCode() const;
    const char* ModelName() const;  // zero-terminated, at most 31 characters
    uint32_t ClockSources() const;
    uint32_t PipeCount() const;
    uint32_t OutputMeterCount() const;
    uint32_t InputMeterCount() const;
    uint32_t FirmwareVersion() const;
    uint32_t FirmwareVersion2() const;

    const uint8_t* DriverInfo() const { return driverInfo.data(); }
    uint32_t DriverVersion() const;
    uint32_t MinBufferSize() const;
    uint32_t MaxBufferSize() const;
    uint32_t BufferSize() const;

    // Refreshes DriverInfo(); a failure leaves the previous record.
    bool GetDriverInfo();

    // The meter reply (wire::meters layout), or null on failure. The buffer
    // belongs to the device and is overwritten by the next call.
    const uint8_t* GetMeters();
    uint32_t MeterBufferLength() const { return meterBufferLength; }

    // ---- mixer
    bool SetMonitorGain(int input, int bus, int32_t gain);
    bool GetMonitorGain(int input, int bus, int32_t& gain);
    bool SetMonitorMute(int input, int bus, int32_t mute);
    bool GetMonitorMute(int input, int bus, int32_t& mute);
    bool SetMonitorSolo(int input, int bus, int32_t solo);
    bool GetMonitorSolo(int input, int bus, int32_t& solo);
    bool SetMonitorPan(int input, int bus, int32_t pan);
    bool GetMonitorPan(int input, int bus, int32_t& pan);
    bool SetPipeOutGain(int pipe, int32_t gain);
    bool GetPipeOutGain(int pipe, int32_t& gain);
    bool SetPipeOutMute(int pipe, int32_t mute);
    bool GetPipeOutMute(int pipe, int32_t& mute);
    bool SetInputNominal(int input, int32_t level);
    bool GetInputNominal(int input, int32_t& level);
    bool SetBusOutGain(int bus, int32_t gain);
    bool GetBusOutGain(int bus, int32_t& gain);
    bool SetBusOutMute(int bus, int32_t mute);
    bool GetBusOutMute(int bus, int32_t& mute);
    bool SetOutputNominal(int output, int32_t level);
    bool GetOutputNominal(int output, int32_t& level);

    // ---- clock, flags, buffer size
    bool SetClock(int32_t source, int32_t rate);  // -1 leaves that one unchanged
    bool GetClock(int32_t& source, int32_t& rate);  // both -1 on failure
    bool SetFlags(uint32_t mask);
    bool ClearFlags(uint32_t mask);
    bool GetFlags(int32_t& flags);  // -1 on failure
    void SetBufferSize(int32_t samples);

    // ---- flash
    bool EraseFlash(uint32_t address);
    // One request each: at most wire::kFlashMaxWords words.
    bool ReadFlash(uint32_t address, uint32_t count, uint32_t* words, uint32_t& result);
    bool WriteFlash(uint32_t address, uint32_t count, const uint32_t* words);

    // One block of a range transfer: one ReadFlash or WriteFlash request.
    struct FlashBlock {
        uint32_t address = 0;  // byte address of its first word
        uint32_t first = 0;    // index of its first word within the range
        uint32_t count = 0;    // its words, 1 to wire::kFlashMaxWords
        bool ok = false;       // the request succeeded
        uint32_t result = 0;   // a read's result word
    };
    // Runs after each block, failed or not; false sends no further block.
    using FlashStep = std::function<bool(const FlashBlock&)>;

    // `count` words from byte `address` on, in blocks of wire::kFlashMaxWords
    // words and a shorter last one, in address order; each block takes the
    // device for its own request only. Without a step the range stops at the
    // first failed block. True when every block was sent and succeeded; `last`,
    // if given, receives the last block sent — on failure the failed one, or
    // the one after which the step stopped. No words, no request: true.
    bool ReadFlashRange(uint32_t address, uint32_t count, uint32_t* words,
                        const FlashStep& step = {}, FlashBlock* last = nullptr);
    bool WriteFlashRange(uint32_t address, uint32_t count, const uint32_t* words,
                         const FlashStep& step = {}, FlashBlock* last = nullptr);
    bool GetFlashReady(int& ready);
    bool WaitFlashReady();

private:
    friend class CVelk1394List;

    // The retrying transport: at most 10 attempts, 100 ms apart, while the
    // driver answers busy; an outright failure is not repeated.
    bool SendCommand(uint32_t code, const void* in, uint32_t inLength, void* out,
                     uint32_t outLength);
    // Fills words 1, 4, 5 for `op`; the caller holds the mutex.
    void Prepare(const wire::Op& op);
    // Sends op.sent bytes of the block with the block as op.out-byte output.
    bool SendBlock(const wire::Op& op);
    bool IndexedSet(const wire::Op& op, std::initializer_list<int32_t> params);
    bool IndexedGet(const wire::Op& op, std::initializer_list<int32_t> index, size_t resultWord,
                    int32_t& value);
    // The blocks of a range, each sent by `send`, as ReadFlashRange describes.
    bool FlashRange(uint32_t address, uint32_t count, const FlashStep& step, FlashBlock* last,
                    const std::function<bool(FlashBlock&)>& send);
    bool ReadCaps();
    bool MeterCountsValid() const;
    void Fail(const char* text);
    // The open handle, shared so a call made without the device mutex
    // (GetDriverInfo) keeps it alive while Close() runs on another thread.
    std::shared_ptr<driver::Handle> CurrentHandle();

    driver::Link& link;
    char devicePath[260] = {};
    int valid = 1;
    char errorText[128] = {};
    std::array<uint8_t, wire::kCapsBytes> caps{};
    std::array<uint8_t, wire::kDriverInfoBytes> driverInfo{};
    uint32_t meterBufferLength = 0;
    std::vector<uint8_t> meterBuffer;
    char modelName[wire::caps::kModelNameBytes] = {};
    std::shared_ptr<driver::Handle> handle;  // null while closed
    std::mutex handleMutex;                  // guards `handle` itself, never held across a call
    int openCount = 0;
    std::mutex mutex;
    CVelk1394* next = nullptr;
    uint32_t bytesReturned = 0;
    std::array<uint8_t, wire::kBlockBytes> block{};
    std::atomic<uint64_t> failedRequests{0};
};

class CVelk1394List {
public:
    // Enumerates the interface class through `link` and keeps every device
    // that could be opened and read, newest enumerated first.
    explicit CVelk1394List(driver::Link& link = driver::DefaultLink());
    ~CVelk1394List();
    CVelk1394List(const CVelk1394List&) = delete;
    CVelk1394List& operator=(const CVelk1394List&) = delete;

    int Count() const { return count; }
    CVelk1394* GetDevice(int index) const;  // null past the end; not owned by the caller
    void Clear();

private:
    std::unique_ptr<driver::InterfaceSet> deviceInfoSet;
    int count = 0;
    CVelk1394* head = nullptr;
};
