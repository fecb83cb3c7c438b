// The mixer model under the desk: every value the desk shows, and every
// read and write of the interface the desk makes. The controls are views
// of it: they ask it to read the cell they show, send what the user does
// through it, and follow what it announces. Each change is announced once,
// to every subscriber, whoever made it: a control, the session routines,
// the settings dialog.
//
// The model keeps no value the interface has not given or taken: a cell is
// known after it was read or written. Requests go out in the order the
// callers make them, so the desk's requests at set-up, at a bus switch, at
// a capture and at close are those of the controls and routines that ask.
//
// Plain C++ over the device object; the window, coralctl and the tests use
// it without Qt.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/model/modelinfo.h"
#include "console/sessions/sessionhost.h"
#include "console/sessions/sessionrecord.h"

class CVelk1394;

namespace mixer {

// The mixer parameters the desk shows, one per kind of bound control.
enum class Param : uint8_t {
    MonitorGain,  // (input, bus): linear gain
    MonitorPan,   // (input, bus): 0 left .. 255 right
    MonitorMute,  // (input, bus): 0 or 1
    MonitorSolo,  // (input, bus): 0 or 1
    PipeGain,     // (pipe): linear gain
    PipeMute,     // (pipe): 0 or 1
    BusGain,      // (bus): linear gain
    BusMute,      // (bus): 0 or 1
};
// The most channels or busses any interface of the family has, and then some:
// the strips' slots.
inline constexpr int kMaxChannels = 16;
// Names are kept for this many channels of each kind.
inline constexpr int kNameSlots = 12;
// A whole channel label and its zero, as the session record keeps it.
using session::kNameBytes;

// One parameter of the interface's mixer.
struct Cell {
    Param param = Param::MonitorGain;
    uint16_t channel = 0;  // the input, pipe or bus
    uint16_t bus = 0;      // the output bus of a monitor-mix parameter; 0 otherwise

    bool operator==(const Cell&) const = default;
};
bool IsMonitor(Param param);
bool IsSwitch(Param param);  // mute and solo: any non-zero answer is on

enum class NameKind : uint8_t { Input, Pipe, Bus };
// Whose gang memory: the left input strip of a pair, the playback pair, the
// master section.
enum class GangOwner : uint8_t { Input, Playback, Master };

// Who made a change: the desk's own controls, keys and dialogs; a session
// being applied; a remote client; the refresh that reads back what changed
// elsewhere; a step taken back or again from the history.
enum class Origin : uint8_t { Desk, Session, Remote, Refresh, History };

// What changed. Only the fields of its kind are meaningful.
struct Change {
    enum class Kind : uint8_t {
        Cell,           // cell, value
        Name,           // nameKind, index
        Gang,           // gangOwner, index (input strip), pair, value (1 engaged)
        InterfaceFlags, // value (the console's copy)
        Clock,          // value (source), value2 (rate)
        InputNominal,   // index, value
        OutputNominal,  // index, value
        DisplayedBus,   // value
        SoloCount,      // value
        SessionName,
        Connection,     // value (1 online, 0 offline)
    };
    Kind kind = Kind::Cell;
    Origin origin = Origin::Desk;
    Cell cell{};
    NameKind nameKind = NameKind::Input;
    GangOwner gangOwner = GangOwner::Input;
    int index = 0;
    int pair = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    // What it replaced: a cell's or nominal level's value (when there was
    // one), a name's text, the clock's source and rate.
    bool hadPrevious = false;
    int32_t previous = 0;
    int32_t previous2 = 0;
    std::string previousName;
    // Kept from what the interface answered to a read, not from a write:
    // the value the interface already had.
    bool readBack = false;
};

using Listener = std::function<void(const Change&)>;

class MixerModel;

// Keeps a listener subscribed for its own lifetime. It may outlive the
// model: then it has nothing left to undo.
class Subscription {
public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    void Reset();
    // Still subscribed to a model that exists.
    bool Active() const { return id != 0 && !registry.expired(); }

private:
    friend class MixerModel;
    struct Registry;
    Subscription(std::weak_ptr<Registry> registry, int id);
    std::weak_ptr<Registry> registry;
    int id = 0;
};

// What the model passes on to whoever shows it (the engine, which tells its
// faces): the CRC message and the caption are theirs to show.
class IDeskWindow {
public:
    virtual void ShowBadCrc() = 0;
    virtual void UpdateCaption() = 0;

protected:
    ~IDeskWindow() = default;
};

class MixerModel final : public ISessionHost {
public:
    // A null device reads 0 and sends nothing, as a control with no
    // interface. `model` is copied.
    MixerModel(CVelk1394* device, const ModelInfo& model);
    ~MixerModel();
    MixerModel(const MixerModel&) = delete;
    MixerModel& operator=(const MixerModel&) = delete;

    void SetWindow(IDeskWindow* window) { this->window = window; }
    [[nodiscard]] Subscription Subscribe(Listener listener);

    // Changes made while a scope lives are announced with its origin;
    // scopes nest.
    class OriginScope {
    public:
        OriginScope(MixerModel& model, Origin origin);
        ~OriginScope();
        OriginScope(const OriginScope&) = delete;
        OriginScope& operator=(const OriginScope&) = delete;

    private:
        MixerModel& model;
        Origin saved;
    };
    Origin CurrentOrigin() const { return origin; }

    // ---- the interface behind the model
    CVelk1394* Device() const { return device; }
    // The same model's interface opened again after an offline spell; the
    // values kept stay until they are read again.
    void SetDevice(CVelk1394* device) { this->device = device; }
    // Offline, nothing is sent: reads give the values kept, writes and
    // settings change nothing and say so. Announced when it changes.
    bool Online() const { return online; }
    void SetOnline(bool online);
    const ModelInfo& Model() const { return model; }

    // ---- the mixer's cells
    // The value last read or written, and whether there is one.
    int32_t Value(const Cell& cell) const;
    bool Known(const Cell& cell) const;
    // One get request: the value the interface hands back (after a failed
    // exchange, whatever the device gave; a switch reads 1 for any non-zero
    // answer) is kept and returned. Offline: the value kept, nothing sent.
    int32_t Read(const Cell& cell);
    // One get request that keeps the answer only when there is one: the
    // read-back of values changed elsewhere. True when answered.
    bool Refresh(const Cell& cell);
    // One set request, and a second for the next bus when the model mutes
    // busses by pairs. The outcome is not looked at: the desk shows what the
    // user chose. False, with nothing sent or kept, offline or with no
    // interface.
    bool Write(const Cell& cell, int32_t value);

    // ---- names, gangs, the displayed pair
    std::string Name(NameKind kind, int index) const;
    void SetName(NameKind kind, int index, const char* name);
    // A gang memory exists for the left input strip of each pair on a model
    // with gang buttons, the left playback strip and the master section.
    bool HasGangMemory(GangOwner owner, int strip) const;
    bool GangEngaged(GangOwner owner, int strip, int pair) const;
    void SetGangEngaged(GangOwner owner, int strip, int pair, bool engaged);
    // The pair the desk and the remotes show, held here once. Announced
    // only when it changes; SelectBus (below) announces every switch.
    void SetDisplayedBus(uint16_t bus);

    // ---- solos: the lamp blinks while the count is above zero. The count
    // is the model's own: the solos it knows to be on, on the even bus of
    // each pair (the monitor cell the hardware mixes from), one per input
    // and pair, whoever turned them on.
    int32_t SoloCount() const { return soloCount; }
    // Reads the solo of each input on the even bus of each pair, so the
    // count covers cells nobody has shown yet: one read per input and pair.
    void CountSolos();

    // ---- the settings dialog's side of the interface
    uint32_t InterfaceFlagsCopy() const { return interfaceFlags; }
    bool GetFlags(int32_t& flags);  // -1 on failure
    // Sets or clears a flag in the interface and in the console's copy.
    void ChangeFlag(uint32_t flag, bool on);
    bool GetInputNominal(int input, int32_t& level);
    bool GetOutputNominal(int output, int32_t& level);
    void SetInputNominal(int input, int32_t level);
    void SetOutputNominal(int output, int32_t level);
    // The level last read or set (the interface's own numbers).
    int32_t Nominal(bool output, int channel) const;
    bool GetClock(int32_t& source, int32_t& rate);
    // -1 leaves that one unchanged.
    void SetClock(int32_t source, int32_t rate);
    void SetBufferSize(int32_t samples);
    bool GetDriverInfo();
    // One meter request; the reply, or null when the interface did not
    // answer. Kept until the next poll.
    const uint8_t* PollMeters();
    const uint8_t* LastMeters() const { return lastMeters; }

    // ---- sessions, with this model as their host
    uint32_t Capture(session::Record& record);
    void LoadStartupNames(session::Record& record);
    bool SaveSessionToFlash(session::Record& record);
    // Checks the record and, when the interface's model takes it, loads it
    // through the model: the session as the interface holds it is captured
    // first, then every cell and nominal level of the record is kept and
    // announced with the Session origin and what it replaced (nothing for a
    // value whose read went unanswered in that capture, so it is never
    // taken back to a value nobody read), then the record goes to the
    // interface as a plain apply sends it. 1 when loaded, 0 when refused.
    int LoadSession(session::Record& record);

    // ---- ISessionHost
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
    // Shows pair `bus` everywhere: kept and announced (DisplayedBus) even
    // when it is the pair shown already, so every view reads its cell
    // again. A bus not below the model's bus count is ignored.
    void SelectBus(uint16_t bus) override;
    uint32_t InterfaceFlags() const override { return interfaceFlags; }
    void SetInterfaceFlags(uint32_t flags) override;
    // The count is derived from the solo cells: a session's count is not taken.
    void SetSoloCount(int32_t) override {}
    void ShowBadCrc() override;
    std::string SessionName() const override { return sessionName; }
    void SetSessionName(const std::string& name) override;
    void UpdateCaption() override;

private:
    struct Slot {
        int32_t value = 0;
        bool known = false;  // read or written at least once
    };
    Slot* SlotOf(const Cell& cell);
    const Slot* SlotOf(const Cell& cell) const;
    void Keep(const Cell& cell, int32_t value, bool readBack = false);
    // Keeps a value with what it replaced given by the caller (a session
    // load's capture); `hadBefore` false: not known.
    void KeepLoaded(const Cell& cell, int32_t value, bool hadBefore, int32_t before);
    void KeepChange(const Cell& cell, int32_t value, bool readBack, bool hadBefore, int32_t before);
    void CountSolo(const Cell& cell, bool wasOn, bool on);
    void LearnSession(const session::Record& before, const std::vector<size_t>& unanswered,
                      const session::Record& loaded);
    void Announce(Change change);
    bool Sends() const { return device && online; }
    void Tell(Change::Kind kind, int32_t value = 0, int index = 0);
    void KeepNominal(bool output, int channel, int32_t level, bool readBack = false,
                     const bool* hadBefore = nullptr, int32_t before = 0);
    void KeepClock(int32_t source, int32_t rate);
    char* NameSlot(NameKind kind, int index);
    std::vector<uint8_t>* GangMemory(GangOwner owner, int strip);
    const std::vector<uint8_t>* GangMemory(GangOwner owner, int strip) const;
    bool SaveGangs(GangOwner owner, int strip, uint8_t* destination, int count);
    bool LoadGangs(GangOwner owner, int strip, const uint8_t* source, int count);

    CVelk1394* device;
    ModelInfo model;
    IDeskWindow* window = nullptr;
    std::shared_ptr<Subscription::Registry> registry;

    // Monitor cells by [param][input][bus]; the others by [param][channel].
    std::array<std::array<std::array<Slot, kMaxChannels>, kMaxChannels>, 4> monitor{};
    std::array<std::array<Slot, kMaxChannels>, 4> strips{};
    std::array<std::array<Slot, kMaxChannels>, 2> nominals{};  // inputs, outputs
    char names[3][kNameSlots][kNameBytes] = {};
    std::array<std::vector<uint8_t>, kMaxChannels> inputGangs;
    std::vector<uint8_t> playbackGangs;
    std::vector<uint8_t> masterGangs;
    uint16_t displayedBus = 0;
    int32_t soloCount = 0;
    uint32_t interfaceFlags = 0;
    int32_t clockSource = -1;
    int32_t clockRate = -1;
    const uint8_t* lastMeters = nullptr;
    std::string sessionName;
    Origin origin = Origin::Desk;
    bool online = true;
};

}  // namespace mixer
