// The console as the session routines see it, kept in memory: names by
// channel, gang memories where the desk has them (even input strips, the
// left playback strip, the master section), displayed bus, flags, solo
// count, and what was shown.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "console/sessions/sessionhost.h"

namespace sessiontest {

class FakeHost final : public ISessionHost {
public:
    using Gangs = std::array<uint8_t, 12>;

    // busCount only limits SelectBus; the name arrays always have 24 slots whatever the model.
    explicit FakeHost(int busCount) : busCount(busCount) {}

    // Indexed by channel through at(), so an index outside 0..23 throws std::out_of_range instead
    // of touching memory past the array.
    std::array<std::string, 24> inputNames, pipeNames, busNames;
    // Only even entries are ever read or written, because SaveInputGangs and LoadInputGangs refuse
    // odd inputs.
    std::array<Gangs, 24> inputGangs{};
    Gangs playbackGangs{};
    Gangs masterGangs{};
    uint16_t displayedBus = 0;
    uint32_t flags = 0;
    // Stays -1 until SetSoloCount is called, so a test can tell a count of zero from no call at
    // all.
    int32_t soloCount = -1;
    int badCrcShown = 0;
    std::string sessionName;
    int captionUpdates = 0;

    // Every getter fills the caller's buffer through Copy, so that buffer must hold at least 22
    // bytes.
    void GetInputName(int i, char* buffer) override { Copy(buffer, inputNames.at(size_t(i))); }
    void SetInputName(int i, const char* name) override { inputNames.at(size_t(i)) = name; }
    void GetPipeName(int p, char* buffer) override { Copy(buffer, pipeNames.at(size_t(p))); }
    void SetPipeName(int p, const char* name) override { pipeNames.at(size_t(p)) = name; }
    void GetBusName(int b, char* buffer) override { Copy(buffer, busNames.at(size_t(b))); }
    void SetBusName(int b, const char* name) override { busNames.at(size_t(b)) = name; }

    bool SaveInputGangs(int i, uint8_t* to, int count) override {
        // The && short-circuits: for an odd input the buffer is left untouched and false is
        // returned, which is how a capture leaves those gang bytes zero.
        return i % 2 == 0 && Save(inputGangs.at(size_t(i)), to, count);
    }
    bool LoadInputGangs(int i, const uint8_t* from, int count) override {
        return i % 2 == 0 && Load(inputGangs.at(size_t(i)), from, count);
    }
    bool SavePlaybackGangs(int strip, uint8_t* to, int count) override {
        // Only strip 0, the left playback strip, has a gang memory; any other strip reports false.
        return strip == 0 && Save(playbackGangs, to, count);
    }
    bool LoadPlaybackGangs(int strip, const uint8_t* from, int count) override {
        return strip == 0 && Load(playbackGangs, from, count);
    }
    bool SaveMasterGangs(uint8_t* to, int count) override { return Save(masterGangs, to, count); }
    bool LoadMasterGangs(const uint8_t* from, int count) override {
        return Load(masterGangs, from, count);
    }

    uint16_t DisplayedBus() const override { return displayedBus; }
    void SelectBus(uint16_t bus) override {
        // A bus number at or beyond busCount is ignored, and the previously displayed bus stays.
        if (bus < busCount) displayedBus = bus;
    }
    uint32_t InterfaceFlags() const override { return flags; }
    void SetInterfaceFlags(uint32_t value) override { flags = value; }
    void SetSoloCount(int32_t count) override { soloCount = count; }
    void ShowBadCrc() override { ++badCrcShown; }
    std::string SessionName() const override { return sessionName; }
    void SetSessionName(const std::string& name) override { sessionName = name; }
    void UpdateCaption() override { ++captionUpdates; }

private:
    // A label holds at most 21 characters, as the console's do.
    static void Copy(char* buffer, const std::string& name) {
        // Zeroing all 22 bytes first means a short name leaves no stale characters behind. strncpy
        // stops at 21, so byte 21 always stays 0: "Bus with a name too long" comes out as "Bus
        // with a name too l".
        std::memset(buffer, 0, 22);
        std::strncpy(buffer, name.c_str(), 21);
    }
    static bool Save(const Gangs& memory, uint8_t* to, int count) {
        // Copies count bytes from the start of the 12-byte memory; the return is always true once
        // the caller's strip or input check has passed.
        std::memcpy(to, memory.data(), size_t(count));
        return true;
    }
    static bool Load(Gangs& memory, const uint8_t* from, int count) {
        std::memcpy(memory.data(), from, size_t(count));
        return true;
    }

    int busCount;
};

}  // namespace sessiontest
