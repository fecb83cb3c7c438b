// What the session routines need of the console beyond the interface
// itself: the channel names and gang memories it keeps, its displayed bus,
// its copy of the interface flags, its solo count, and the messages it
// shows. The console window implements it; coralctl implements it over the
// session stored in flash. Plain C++: no window is needed to capture or
// apply a session.
#pragma once

#include <cstdint>
#include <string>

class ISessionHost {
public:
    // Names: `buffer` holds at least 22 bytes and receives at most 21
    // characters and a zero. Setters take a zero-terminated text.
    virtual void GetInputName(int input, char* buffer) = 0;
    virtual void SetInputName(int input, const char* name) = 0;
    virtual void GetPipeName(int pipe, char* buffer) = 0;
    virtual void SetPipeName(int pipe, const char* name) = 0;
    virtual void GetBusName(int bus, char* buffer) = 0;
    virtual void SetBusName(int bus, const char* name) = 0;

    // Gang memories, one byte per bus pair, as the gang buttons left them.
    // Both return false, touching nothing, for a strip that holds no gang
    // memory (odd strips, playback strips other than the left one).
    virtual bool SaveInputGangs(int input, uint8_t* destination, int count) = 0;
    virtual bool LoadInputGangs(int input, const uint8_t* source, int count) = 0;
    virtual bool SavePlaybackGangs(int strip, uint8_t* destination, int count) = 0;
    virtual bool LoadPlaybackGangs(int strip, const uint8_t* source, int count) = 0;
    virtual bool SaveMasterGangs(uint8_t* destination, int count) = 0;
    virtual bool LoadMasterGangs(const uint8_t* source, int count) = 0;

    virtual uint16_t DisplayedBus() const = 0;
    // Shows bus pair `bus` everywhere, re-reading every control; a bus not
    // below the model's bus count is ignored.
    virtual void SelectBus(uint16_t bus) = 0;

    virtual uint32_t InterfaceFlags() const = 0;
    virtual void SetInterfaceFlags(uint32_t flags) = 0;
    virtual void SetSoloCount(int32_t count) = 0;

    // "Bad program CRC, program not loaded!" with the error caption.
    virtual void ShowBadCrc() = 0;

    // The current session's name (a file path, or "Flash Settings" after a
    // session was taken from flash), UTF-8; empty when there is none.
    virtual std::string SessionName() const = 0;
    virtual void SetSessionName(const std::string& name) = 0;
    // The window caption follows the session name.
    virtual void UpdateCaption() = 0;

protected:
    ~ISessionHost() = default;
};
