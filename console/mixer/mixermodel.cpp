/*
 * Holds the mixer's last known state: cells, names, gang memories, nominal levels, clock and
 * flags. Callers write to and read from the interface through it. Cell, nominal and clock setters
 * send to the device and then store the value in its slot; names and gang memories live only here.
 * Every change is announced as a Change, stamped with the current origin, to each listener in the
 * shared registry, and OriginScope sets that origin for a span of calls. Loading a session first
 * captures the interface, then teaches the model each loaded value with the captured value as the
 * one it replaced, and only then applies the record.
 */
#include "console/mixer/mixermodel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/sessions/capture.h"
#include "console/sessions/flashsession.h"
#include "device/velk1394.h"

namespace mixer {

// ---------------------------------------------------------------- subscriptions

// Listeners in the order they came. A listener that leaves while changes are
// being announced is only blanked, so the announcement's walk stays valid;
// one that joins meanwhile hears the next change.
struct Subscription::Registry {
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> entries;
    // Ids start at 1 and are never reused, so a removed listener's id never matches a later one.
    int nextId = 1;
    // The depth of Announce calls in progress. Blanked entries are erased only once this falls
    // back to 0.
    int announcing = 0;

    void Remove(int id) {
        for (Entry& e : entries)
            if (e.id == id) e.listener = nullptr;
        if (announcing == 0)
            std::erase_if(entries, [](const Entry& e) { return !e.listener; });
    }
};

Subscription::Subscription(std::weak_ptr<Registry> r, int i) : registry(std::move(r)), id(i) {}
Subscription::~Subscription() { Reset(); }
// The moved-from subscription loses its registry and id, so its destructor removes nothing.
Subscription::Subscription(Subscription&& other) noexcept
    : registry(std::move(other.registry)), id(other.id) {
    other.id = 0;
}
// Assignment first removes the listener this subscription held, then takes over the other's.
Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Reset();
        registry = std::move(other.registry);
        id = other.id;
        other.id = 0;
    }
    return *this;
}
void Subscription::Reset() {
    // Through the weak pointer a subscription can outlive its model: once the registry is gone,
    // Reset only forgets it.
    if (auto r = registry.lock()) r->Remove(id);
    registry.reset();
    id = 0;
}

// ---------------------------------------------------------------- cells

bool IsMonitor(Param param) { return param <= Param::MonitorSolo; }

// Switch values are stored and read back as 0 or 1.
bool IsSwitch(Param param) {
    return param == Param::MonitorMute || param == Param::MonitorSolo ||
           param == Param::PipeMute || param == Param::BusMute;
}

namespace {

void SendCell(CVelk1394& d, const Cell& c, int32_t v) {
    switch (c.param) {
        case Param::MonitorGain: d.SetMonitorGain(c.channel, c.bus, v); return;
        case Param::MonitorPan: d.SetMonitorPan(c.channel, c.bus, v); return;
        case Param::MonitorMute: d.SetMonitorMute(c.channel, c.bus, v); return;
        case Param::MonitorSolo: d.SetMonitorSolo(c.channel, c.bus, v); return;
        case Param::PipeGain: d.SetPipeOutGain(c.channel, v); return;
        case Param::PipeMute: d.SetPipeOutMute(c.channel, v); return;
        case Param::BusGain: d.SetBusOutGain(c.channel, v); return;
        case Param::BusMute: d.SetBusOutMute(c.channel, v); return;
    }
}

bool ReadCell(CVelk1394& d, const Cell& c, int32_t& v) {
    switch (c.param) {
        case Param::MonitorGain: return d.GetMonitorGain(c.channel, c.bus, v);
        case Param::MonitorPan: return d.GetMonitorPan(c.channel, c.bus, v);
        case Param::MonitorMute: return d.GetMonitorMute(c.channel, c.bus, v);
        case Param::MonitorSolo: return d.GetMonitorSolo(c.channel, c.bus, v);
        case Param::PipeGain: return d.GetPipeOutGain(c.channel, v);
        case Param::PipeMute: return d.GetPipeOutMute(c.channel, v);
        case Param::BusGain: return d.GetBusOutGain(c.channel, v);
        case Param::BusMute: return d.GetBusOutMute(c.channel, v);
    }
    return false;
}

// Copies at most kNameBytes-1 characters and always writes the terminator at kNameBytes-1, so the
// destination must hold kNameBytes bytes. A null source gives an empty name.
void CopyName(char* destination, const char* source) {
    std::strncpy(destination, source ? source : "", kNameBytes - 1);
    destination[kNameBytes - 1] = '\0';
}

// The number of bytes to copy is the smaller of the memory's size and count, and a negative count
// gives 0: size 4 with count 8 gives 4.
size_t Copied(size_t size, int count) { return std::min(size, size_t(std::max(count, 0))); }

}  // namespace

MixerModel::MixerModel(CVelk1394* d, const ModelInfo& m)
    : device(d), model(m), registry(std::make_shared<Subscription::Registry>()) {
    // The bus count is taken as a 16-bit number, as the hardware counts busses.
    const size_t pairs = uint16_t(model.busCount) / 2;
    // Gang memory goes only to even inputs that have an odd neighbour: with 5 inputs, inputs 0 and
    // 2 get it. Other inputs keep an empty vector, which GangMemory reports as none. Every pair
    // starts engaged.
    if (model.HasGangButtons())
        for (int input = 0; input + 1 < model.inputStripCount && input < kMaxChannels; input += 2)
            inputGangs[size_t(input)].assign(pairs, 1);
    // The playback pair is ganged whatever the model's gang width says.
    playbackGangs.assign(pairs, 1);
    masterGangs.assign(pairs, 1);
}

MixerModel::~MixerModel() = default;

Subscription MixerModel::Subscribe(Listener listener) {
    const int id = registry->nextId++;
    registry->entries.push_back({id, std::move(listener)});
    return Subscription(registry, id);
}

// Scopes nest, and each one restores the origin it found.
MixerModel::OriginScope::OriginScope(MixerModel& m, Origin o) : model(m), saved(m.origin) {
    model.origin = o;
}
MixerModel::OriginScope::~OriginScope() { model.origin = saved; }

// Announced only on a change. Value 1, back online, is what History takes as its cue to clear.
void MixerModel::SetOnline(bool on) {
    if (on == online) return;
    online = on;
    Tell(Change::Kind::Connection, on ? 1 : 0);
}

void MixerModel::Announce(Change change) {
    // The origin is stamped here, so every announcement carries the origin of the scope it
    // happened in.
    change.origin = origin;
    Subscription::Registry& r = *registry;
    ++r.announcing;
    // Those who join while this change is told hear the next one.
    const size_t count = r.entries.size();
    for (size_t i = 0; i < count; ++i)
        if (r.entries[i].listener) {
            // The listener is copied before it is called. A listener that unsubscribes blanks its
            // own entry, and one that subscribes can reallocate entries; either would otherwise
            // destroy or move the function while it runs.
            const Listener listener = r.entries[i].listener;
            listener(change);
        }
    // Only the outermost announcement erases blanked entries, since a listener's own write can
    // announce again inside this one.
    if (--r.announcing == 0)
        std::erase_if(r.entries, [](const Subscription::Registry::Entry& e) { return !e.listener; });
}

void MixerModel::Tell(Change::Kind kind, int32_t value, int index) {
    Change change;
    change.kind = kind;
    change.value = value;
    change.index = index;
    Announce(change);
}

MixerModel::Slot* MixerModel::SlotOf(const Cell& cell) {
    return const_cast<Slot*>(std::as_const(*this).SlotOf(cell));
}

// The monitor params are taken to be the first four values of Param, because the strip arrays are
// indexed from p - 4. The bus is checked only for monitor cells; strip cells ignore it.
const MixerModel::Slot* MixerModel::SlotOf(const Cell& cell) const {
    const auto p = size_t(cell.param);
    if (cell.channel >= kMaxChannels) return nullptr;
    if (IsMonitor(cell.param))
        return cell.bus < kMaxChannels ? &monitor[p][cell.channel][cell.bus] : nullptr;
    return &strips[p - 4][cell.channel];
}

int32_t MixerModel::Value(const Cell& cell) const {
    const Slot* slot = SlotOf(cell);
    // A cell beyond the arrays reads as 0.
    return slot ? slot->value : 0;
}

bool MixerModel::Known(const Cell& cell) const {
    const Slot* slot = SlotOf(cell);
    return slot && slot->known;
}

void MixerModel::Keep(const Cell& cell, int32_t value, bool readBack) {
    const Slot* slot = SlotOf(cell);
    if (!slot) return;
    // The slot's own state is passed as the value replaced, so KeepChange announces only when the
    // value differs or the slot was unknown.
    KeepChange(cell, value, readBack, slot->known, slot->value);
}

void MixerModel::KeepLoaded(const Cell& cell, int32_t value, bool hadBefore, int32_t before) {
    Slot* slot = SlotOf(cell);
    if (!slot) return;
    // Unchanged by the load: nothing to take back or to show. The capture
    // before it read the value, so it is known from now on.
    if (hadBefore && before == value && (!slot->known || slot->value == value)) {
        if (!slot->known) {
            const bool wasOn = false;
            *slot = {value, true};
            CountSolo(cell, wasOn, value != 0);
        }
        return;
    }
    // The slot already shows the loaded value and the capture got no answer: there is no earlier
    // value to record.
    if (slot->known && slot->value == value && !hadBefore) return;
    // Otherwise the change is announced with the captured value as the one replaced, even when the
    // slot already shows the loaded value. With slot 5, capture 3 and load 5, a change from 3 to 5
    // goes out, which undo can put back.
    KeepChange(cell, value, false, hadBefore, before);
}

void MixerModel::KeepChange(const Cell& cell, int32_t value, bool readBack, bool hadBefore,
                            int32_t before) {
    Slot* slot = SlotOf(cell);
    // Skipped only when nothing new would be told: the slot already holds the value, and the
    // stated predecessor is the slot's own state.
    if (slot->known && slot->value == value && hadBefore == slot->known && before == slot->value)
        return;
    const bool wasOn = slot->known && slot->value != 0;
    Change change;
    change.kind = Change::Kind::Cell;
    change.cell = cell;
    change.value = value;
    change.hadPrevious = hadBefore;
    change.previous = before;
    change.readBack = readBack;
    // The slot is updated before the announcement, so listeners that call Value or Known see the
    // new value.
    slot->value = value;
    slot->known = true;
    Announce(change);
    CountSolo(cell, wasOn, value != 0);
}

// One solo per input and bus pair: the even bus's, of an input and a bus
// the model has.
void MixerModel::CountSolo(const Cell& cell, bool wasOn, bool on) {
    // With 4 busses an input counts at most 2 solos, those of busses 0 and 2. Odd-bus solos, cells
    // outside the model and repeats of the same on or off state never change the count.
    if (cell.param != Param::MonitorSolo || cell.bus % 2 != 0 || wasOn == on) return;
    if (cell.channel >= model.inputStripCount || cell.bus >= model.busCount) return;
    soloCount += on ? 1 : -1;
    Tell(Change::Kind::SoloCount, soloCount);
}

int32_t MixerModel::Read(const Cell& cell) {
    if (!device) return 0;
    // Offline, the kept value is returned and nothing is read.
    if (!online) return Value(cell);
    int32_t value = 0;
    ReadCell(*device, cell, value);
    if (IsSwitch(cell.param)) value = value != 0 ? 1 : 0;
    // Kept as a read-back, which History ignores.
    Keep(cell, value, true);
    return value;
}

bool MixerModel::Refresh(const Cell& cell) {
    if (!Sends() || !SlotOf(cell)) return false;
    int32_t value = 0;
    // Unlike Read, a failed read keeps nothing and returns false.
    if (!ReadCell(*device, cell, value)) return false;
    if (IsSwitch(cell.param)) value = value != 0 ? 1 : 0;
    // The value is kept under the Refresh origin, so History ignores it.
    OriginScope scope(*this, Origin::Refresh);
    Keep(cell, value, true);
    return true;
}

bool MixerModel::Write(const Cell& cell, int32_t value) {
    if (!Sends()) return false;
    SendCell(*device, cell, value);
    // A model that shows one mute per bus pair mutes both busses of it.
    const bool pairMute = cell.param == Param::BusMute && model.busPairMute != 0;
    // The partner is the next channel. It is sent and kept with the same value, so History records
    // both and skips the partner on undo.
    const Cell partner{Param::BusMute, uint16_t(cell.channel + 1), 0};
    if (pairMute) SendCell(*device, partner, value);
    // Kept under the current origin, with the slot's old state as the value replaced.
    Keep(cell, value);
    if (pairMute) Keep(partner, value);
    return true;
}

// ---------------------------------------------------------------- names

char* MixerModel::NameSlot(NameKind kind, int index) {
    // Input names exist for the model's inputs only; pipe and bus names for
    // every slot, as the session record carries them.
    const int limit = kind == NameKind::Input ? std::min(model.inputStripCount, kNameSlots)
                                              : kNameSlots;
    if (index < 0 || index >= limit) return nullptr;
    return names[int(kind)][index];
}

std::string MixerModel::Name(NameKind kind, int index) const {
    // The const_cast only reuses the lookup; the slot is not written.
    const char* slot = const_cast<MixerModel*>(this)->NameSlot(kind, index);
    return slot ? std::string(slot) : std::string();
}

void MixerModel::SetName(NameKind kind, int index, const char* name) {
    char* slot = NameSlot(kind, index);
    if (!slot) return;
    char copy[kNameBytes];
    CopyName(copy, name);
    // The comparison is made after truncation, so a name that differs only beyond kNameBytes-1
    // characters announces nothing.
    if (std::strcmp(copy, slot) == 0) return;
    Change change;
    change.kind = Change::Kind::Name;
    change.nameKind = kind;
    change.index = index;
    change.hadPrevious = true;
    // The old name is taken before memcpy overwrites the slot.
    change.previousName = slot;
    std::memcpy(slot, copy, kNameBytes);
    // Announced after storing, so a listener that reads Name gets the new name.
    Announce(change);
}

void MixerModel::GetInputName(int input, char* buffer) {
    // The buffer must hold kNameBytes bytes. A name index with no slot gives an empty name.
    CopyName(buffer, Name(NameKind::Input, input).c_str());
}
void MixerModel::SetInputName(int input, const char* name) { SetName(NameKind::Input, input, name); }
void MixerModel::GetPipeName(int pipe, char* buffer) {
    CopyName(buffer, Name(NameKind::Pipe, pipe).c_str());
}
void MixerModel::SetPipeName(int pipe, const char* name) { SetName(NameKind::Pipe, pipe, name); }
void MixerModel::GetBusName(int bus, char* buffer) {
    CopyName(buffer, Name(NameKind::Bus, bus).c_str());
}
void MixerModel::SetBusName(int bus, const char* name) { SetName(NameKind::Bus, bus, name); }

// ---------------------------------------------------------------- gangs

std::vector<uint8_t>* MixerModel::GangMemory(GangOwner owner, int strip) {
    return const_cast<std::vector<uint8_t>*>(std::as_const(*this).GangMemory(owner, strip));
}

const std::vector<uint8_t>* MixerModel::GangMemory(GangOwner owner, int strip) const {
    const std::vector<uint8_t>* memory = nullptr;
    switch (owner) {
        case GangOwner::Input:
            // Input memory exists only for inputs the model has, and below kMaxChannels. Playback
            // memory is only for strip 0, and master memory for any strip. An empty vector, such
            // as an odd input's or one from fewer than 2 busses, counts as none.
            if (strip >= 0 && strip < model.inputStripCount && strip < kMaxChannels)
                memory = &inputGangs[size_t(strip)];
            break;
        case GangOwner::Playback:
            if (strip == 0) memory = &playbackGangs;
            break;
        case GangOwner::Master: memory = &masterGangs; break;
    }
    return memory && !memory->empty() ? memory : nullptr;
}

bool MixerModel::HasGangMemory(GangOwner owner, int strip) const {
    return GangMemory(owner, strip) != nullptr;
}

bool MixerModel::GangEngaged(GangOwner owner, int strip, int pair) const {
    const std::vector<uint8_t>* memory = GangMemory(owner, strip);
    // An out-of-range pair, or a strip with no memory, reads as not engaged.
    return memory && pair >= 0 && size_t(pair) < memory->size() && (*memory)[size_t(pair)] != 0;
}

void MixerModel::SetGangEngaged(GangOwner owner, int strip, int pair, bool engaged) {
    std::vector<uint8_t>* memory = GangMemory(owner, strip);
    if (!memory || pair < 0 || size_t(pair) >= memory->size()) return;
    uint8_t& kept = (*memory)[size_t(pair)];
    // Setting the same state again announces nothing.
    if (kept == uint8_t(engaged)) return;
    kept = uint8_t(engaged);
    Change change;
    change.kind = Change::Kind::Gang;
    change.gangOwner = owner;
    change.index = strip;
    change.pair = pair;
    change.value = engaged ? 1 : 0;
    Announce(change);
}

bool MixerModel::SaveGangs(GangOwner owner, int strip, uint8_t* destination, int count) {
    const std::vector<uint8_t>* memory = GangMemory(owner, strip);
    if (!memory) return false;
    // Copies the smaller of the memory's size and count.
    std::memcpy(destination, memory->data(), Copied(memory->size(), count));
    return true;
}

bool MixerModel::LoadGangs(GangOwner owner, int strip, const uint8_t* source, int count) {
    std::vector<uint8_t>* memory = GangMemory(owner, strip);
    if (!memory) return false;
    // A session stores any byte; the desk shows non-zero as engaged and
    // keeps the byte for the next capture.
    const size_t n = Copied(memory->size(), count);
    for (size_t pair = 0; pair < n; ++pair) {
        const bool was = (*memory)[pair] != 0;
        (*memory)[pair] = source[pair];
        // Only a flip of the engaged state is announced. A byte going from 1 to 2 is stored
        // silently; one going from 2 to 0 is announced as 0.
        if (was == (source[pair] != 0)) continue;
        Change change;
        change.kind = Change::Kind::Gang;
        change.gangOwner = owner;
        change.index = strip;
        change.pair = int(pair);
        change.value = source[pair] != 0 ? 1 : 0;
        Announce(change);
    }
    return true;
}

bool MixerModel::SaveInputGangs(int input, uint8_t* destination, int count) {
    return SaveGangs(GangOwner::Input, input, destination, count);
}
bool MixerModel::LoadInputGangs(int input, const uint8_t* source, int count) {
    return LoadGangs(GangOwner::Input, input, source, count);
}
bool MixerModel::SavePlaybackGangs(int strip, uint8_t* destination, int count) {
    return SaveGangs(GangOwner::Playback, strip, destination, count);
}
bool MixerModel::LoadPlaybackGangs(int strip, const uint8_t* source, int count) {
    return LoadGangs(GangOwner::Playback, strip, source, count);
}
bool MixerModel::SaveMasterGangs(uint8_t* destination, int count) {
    return SaveGangs(GangOwner::Master, 0, destination, count);
}
bool MixerModel::LoadMasterGangs(const uint8_t* source, int count) {
    return LoadGangs(GangOwner::Master, 0, source, count);
}

// ---------------------------------------------------------------- the desk

void MixerModel::SetDisplayedBus(uint16_t bus) {
    // There is no range check here, unlike SelectBus.
    if (bus == displayedBus) return;
    displayedBus = bus;
    Tell(Change::Kind::DisplayedBus, bus);
}

void MixerModel::SelectBus(uint16_t bus) {
    // Rejects a bus the model lacks, and announces even when that bus is already shown.
    if (bus >= model.busCount) return;
    displayedBus = bus;
    Tell(Change::Kind::DisplayedBus, bus);
}

void MixerModel::ShowBadCrc() {
    // Without a window nothing is shown.
    if (window) window->ShowBadCrc();
}

void MixerModel::UpdateCaption() {
    if (window) window->UpdateCaption();
}

void MixerModel::SetSessionName(const std::string& name) {
    if (name == sessionName) return;
    sessionName = name;
    Tell(Change::Kind::SessionName);
}

void MixerModel::CountSolos() {
    // Reading each even-bus solo keeps it, and KeepChange then counts any solo that was unknown or
    // changed. Nothing happens without a device or while offline.
    if (!device || !online) return;
    for (int input = 0; input < model.inputStripCount; ++input)
        for (int bus = 0; bus < model.busCount; bus += 2)
            Read({Param::MonitorSolo, uint16_t(input), uint16_t(bus)});
}

// ---------------------------------------------------------------- settings

void MixerModel::SetInterfaceFlags(uint32_t flags) {
    if (flags == interfaceFlags) return;
    interfaceFlags = flags;
    Tell(Change::Kind::InterfaceFlags, int32_t(flags));
}

bool MixerModel::GetFlags(int32_t& flags) {
    // Stays -1 when nothing was read.
    flags = -1;
    return Sends() && device->GetFlags(flags);
}

void MixerModel::ChangeFlag(uint32_t flag, bool on) {
    // With an online device the flag is kept and sent. Without a device it is only kept. Offline
    // with a device it is ignored.
    if (device && !online) return;
    SetInterfaceFlags(on ? interfaceFlags | flag : interfaceFlags & ~flag);
    if (!device) return;
    if (on)
        device->SetFlags(flag);
    else
        device->ClearFlags(flag);
}

void MixerModel::KeepNominal(bool output, int channel, int32_t level, bool readBack,
                             const bool* hadBefore, int32_t before) {
    if (channel < 0 || channel >= kMaxChannels) return;
    Slot& slot = nominals[output ? 1 : 0][size_t(channel)];
    // When hadBefore is given, it says whether before holds a known predecessor; when it is null,
    // the slot's own state is used.
    const bool had = hadBefore ? *hadBefore : slot.known;
    const int32_t was = hadBefore ? before : slot.value;
    // Skipped when the slot already shows the level and there is no different known predecessor to
    // record.
    if (slot.known && slot.value == level && (!had || was == level)) return;
    Change change;
    change.kind = output ? Change::Kind::OutputNominal : Change::Kind::InputNominal;
    change.index = channel;
    change.value = level;
    change.hadPrevious = had;
    change.previous = was;
    change.readBack = readBack;
    slot = {level, true};
    Announce(change);
}

int32_t MixerModel::Nominal(bool output, int channel) const {
    if (channel < 0 || channel >= kMaxChannels) return 0;
    return nominals[output ? 1 : 0][size_t(channel)].value;
}

bool MixerModel::GetInputNominal(int input, int32_t& level) {
    if (!Sends()) return false;
    const bool ok = device->GetInputNominal(input, level);
    if (ok) KeepNominal(false, input, level, true);
    return ok;
}

bool MixerModel::GetOutputNominal(int output, int32_t& level) {
    if (!Sends()) return false;
    const bool ok = device->GetOutputNominal(output, level);
    if (ok) KeepNominal(true, output, level, true);
    return ok;
}

void MixerModel::SetInputNominal(int input, int32_t level) {
    if (!Sends()) return;
    device->SetInputNominal(input, level);
    KeepNominal(false, input, level);
}

void MixerModel::SetOutputNominal(int output, int32_t level) {
    if (!Sends()) return;
    device->SetOutputNominal(output, level);
    KeepNominal(true, output, level);
}

void MixerModel::KeepClock(int32_t source, int32_t rate) {
    if (source == clockSource && rate == clockRate) return;
    Change change;
    change.kind = Change::Kind::Clock;
    change.value = source;
    change.value2 = rate;
    change.hadPrevious = true;
    change.previous = clockSource;
    change.previous2 = clockRate;
    clockSource = source;
    clockRate = rate;
    Announce(change);
}

bool MixerModel::GetClock(int32_t& source, int32_t& rate) {
    // Both stay -1 when nothing was read.
    source = rate = -1;
    if (!Sends() || !device->GetClock(source, rate)) return false;
    KeepClock(source, rate);
    return true;
}

void MixerModel::SetClock(int32_t source, int32_t rate) {
    if (!Sends()) return;
    device->SetClock(source, rate);
    // -1 leaves that part as kept: SetClock(-1, r) keeps the source and records rate r.
    KeepClock(source != -1 ? source : clockSource, rate != -1 ? rate : clockRate);
}

void MixerModel::SetBufferSize(int32_t samples) {
    if (Sends()) device->SetBufferSize(samples);
}

bool MixerModel::GetDriverInfo() { return Sends() && device->GetDriverInfo(); }

const uint8_t* MixerModel::PollMeters() {
    // Null without a device. The last pointer is kept either way.
    lastMeters = device ? device->GetMeters() : nullptr;
    return lastMeters;
}

// ---------------------------------------------------------------- sessions

uint32_t MixerModel::Capture(session::Record& record) {
    // Returns 0 without a device.
    if (!device) return 0;
    return session::CaptureSession(*device, model, *this, record);
}

void MixerModel::LoadStartupNames(session::Record& record) {
    if (device) session::LoadStartupNames(*device, model, *this, record);
}

bool MixerModel::SaveSessionToFlash(session::Record& record) {
    return device && session::SaveSessionToFlash(*device, model, *this, record);
}

int MixerModel::LoadSession(session::Record& record) {
    if (!Sends()) return 0;
    // Only a session that will be applied is worth the capture.
    if (!session::ApplySession(*device, model, *this, record, true)) return 0;
    auto before = std::make_unique<session::Record>();
    std::vector<size_t> unanswered;
    session::CaptureSession(*device, model, *this, *before, &unanswered);
    // Sorted so that answered can binary-search the offsets whose reads went unanswered.
    std::sort(unanswered.begin(), unanswered.end());
    // Kept before the record goes out: the bus switch at the end of the
    // apply reads the shown cells again, and finds them known.
    LearnSession(*before, unanswered, record);
    // The second call, with false, applies the record, and its result is returned.
    return session::ApplySession(*device, model, *this, record, false);
}

// Every value of the loaded record as the interface will hold it, with the
// value the capture before found: a switch is on for any non-zero byte.
void MixerModel::LearnSession(const session::Record& before, const std::vector<size_t>& unanswered,
                              const session::Record& loaded) {
    using namespace session;
    const Counts n = CountsOf(model);
    // An offset missing from unanswered had its capture read, so its captured value counts as the
    // value replaced.
    const auto answered = [&](size_t at) {
        return !std::binary_search(unanswered.begin(), unanswered.end(), at);
    };
    const auto keepInt = [&](const Cell& c, size_t at) {
        KeepLoaded(c, loaded.Int(at), answered(at), before.Int(at));
    };
    const auto keepByte = [&](const Cell& c, size_t at) {
        const auto value = [&](const Record& r) {
            const int32_t byte = r.Byte(at);
            // For a switch, any non-zero byte becomes 1 in both records: a byte of 2 compares as
            // 1.
            return IsSwitch(c.param) ? int32_t(byte != 0) : byte;
        };
        KeepLoaded(c, value(loaded), answered(at), value(before));
    };
    const auto keepNominal = [&](bool output, int channel, size_t at) {
        const bool had = answered(at);
        // Nominal levels are stored as bytes and go through KeepNominal with the capture's answer
        // as hadBefore.
        KeepNominal(output, channel, loaded.Byte(at), false, &had, before.Byte(at));
    };
    // Monitor cells and nominals are covered for each input and output. Per output, the pipe and
    // bus gains and mutes and the output nominal follow.
    for (int i = 0; i < n.inputs; ++i) {
        const auto in = uint16_t(i);
        keepNominal(false, i, InputEntry(i) + input::kNominal);
        for (int j = 0; j < n.outputs; ++j) {
            const auto bus = uint16_t(j);
            const size_t at = MonitorCell(i, j);
            keepInt({Param::MonitorGain, in, bus}, at + cell::kGain);
            keepByte({Param::MonitorPan, in, bus}, at + cell::kPan);
            keepByte({Param::MonitorSolo, in, bus}, at + cell::kSolo);
            keepByte({Param::MonitorMute, in, bus}, at + cell::kMute);
        }
    }
    for (int p = 0; p < n.outputs; ++p) {
        const auto ch = uint16_t(p);
        keepInt({Param::PipeGain, ch, 0}, PipeEntry(p) + pipe::kGain);
        keepByte({Param::PipeMute, ch, 0}, PipeEntry(p) + pipe::kMute);
        keepInt({Param::BusGain, ch, 0}, BusEntry(p) + bus::kGain);
        keepByte({Param::BusMute, ch, 0}, BusEntry(p) + bus::kMute);
        keepNominal(true, p, BusEntry(p) + bus::kNominal);
    }
}

}  // namespace mixer
