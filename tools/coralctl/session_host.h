// What coralctl gives the session routines in place of the console: the
// channel names and gang memories of one session, held in memory, with the
// gang memories where the desk has them (even input strips, the left
// playback strip, the master section). The CRC message becomes a flag the
// command reports in its own words.
#pragma once

#include <array>
#include <string>

#include "console/sessions/sessionhost.h"
#include "console/sessions/sessionrecord.h"

namespace coralctl {

class SessionNames : public ISessionHost {
public:
    SessionNames(int busCount, uint32_t interfaceFlags)
        : busCount(busCount), flags(interfaceFlags) {}

    bool BadCrcSeen() const { return badCrc; }

    void GetInputName(int input, char* buffer) override;
    void SetInputName(int input, const char* name) override;
    void GetPipeName(int pipe, char* buffer) override;
    void SetPipeName(int pipe, const char* name) override;
    void GetBusName(int bus, char* buffer) override;
    void SetBusName(int bus, const char* name) override;

    bool SaveInputGangs(int input, uint8_t* destination, int count) override;
    bool LoadInputGangs(int input, const uint8_t* source, int count) override;
    bool SavePlaybackGangs(int strip, uint8_t* destination, int count) override;
    bool LoadPlaybackGangs(int strip, const uint8_t* source, int count) override;
    bool SaveMasterGangs(uint8_t* destination, int count) override;
    bool LoadMasterGangs(const uint8_t* source, int count) override;

    uint16_t DisplayedBus() const override { return displayedBus; }
    void SelectBus(uint16_t bus) override;
    uint32_t InterfaceFlags() const override { return flags; }
    void SetInterfaceFlags(uint32_t value) override { flags = value; }
    void SetSoloCount(int32_t) override {}
    void ShowBadCrc() override { badCrc = true; }
    std::string SessionName() const override { return sessionName; }
    void SetSessionName(const std::string& name) override { sessionName = name; }
    void UpdateCaption() override {}

private:
    using Name = std::array<char, session::kNameBytes>;
    using Gangs = std::array<uint8_t, session::kGangBytes>;

    int busCount;
    uint32_t flags;
    uint16_t displayedBus = 0;
    bool badCrc = false;
    std::string sessionName;
    std::array<Name, session::kSlots> inputNames{}, pipeNames{}, busNames{};
    std::array<Gangs, session::kSlots> inputGangs{};
    Gangs playbackGangs{}, masterGangs{};
};

}  // namespace coralctl
