// coralsim: one simulated CoralBeam interface, the hardware and the driver
// together, with no I/O of its own (the daemon and the in-process link put
// it on a socket or call it directly). It answers every io-control as a
// strict driver would and keeps its flash in a file when given one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace coralsim {

enum class Model { CB8, CB12 };

enum class BusyKind { Driver, Result };  // busy in the driver status or in the result word

class Interface {
public:
    // `flashFile` empty: the flash lives in memory only (factory image).
    // A missing file is created with the factory image; a file that cannot
    // be read or written, is not a whole flash, or is held by another
    // Interface throws std::runtime_error.
    Interface(Model model, std::string name, std::filesystem::path flashFile = {});
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    const std::string& Name() const;
    Model GetModel() const;

    // The driver side of one buffered io-control; same contract as
    // driver::Handle::IoControl. Safe to call from any thread.
    bool IoControl(uint32_t code, const void* in, uint32_t inLength, void* out,
                   uint32_t outLength, uint32_t& bytesReturned);

    // ---- plug state (unplugged: every call fails; the state is kept)
    bool Plugged() const;
    void Unplug();
    void Replug();
    // Off and on again: the mixer returns to its power-on state and the
    // capabilities' firmware versions are read again from flash.
    void PowerCycle();

    // ---- faults and test signals
    void InjectBusy(int count, BusyKind kind);  // next `count` block requests answer busy
    void InjectFailures(int count);             // next `count` calls fail outright
    void SetFlashDelay(std::chrono::milliseconds delay);  // not-ready time after erase/write
    void SetClockPresent(uint32_t mask);
    // Test signal levels in dB full scale; below -127 is silence. False for
    // a channel the model does not have.
    bool SetInputSignal(int input, double db);
    bool SetPipeSignal(int pipe, double db);
    // Starts (appending) or replaces the request trace; false with `error`
    // set when the file cannot be opened.
    bool StartTrace(const std::filesystem::path& file, std::string& error);
    void StopTrace();
    // The clock the flash busy time is measured with (tests step it by hand).
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    void SetTimeSource(TimeSource source);

    // ---- inspection
    std::string StateJson() const;  // model, mixer, clock, flags, buffer size, firmware, faults
    uint32_t FlashWord(uint32_t address) const;  // erased outside the flash
    const std::filesystem::path& FlashFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace coralsim
