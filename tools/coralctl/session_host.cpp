/*
 * Keeps one session's channel names and gang bytes in memory for the session routines. Name reads
 * and writes go through shared table helpers that check the index and copy fixed-width,
 * zero-padded names. Gang saves and loads copy bytes between the caller's buffer and a gang array,
 * but only for strips that hold gangs. Out-of-range indices are ignored: a name read gives an
 * empty name, a name write does nothing, and a gang call returns false.
 */
#include "tools/coralctl/session_host.h"

#include <algorithm>
#include <cstring>

namespace coralctl {
namespace {

// The negative test comes before the size_t cast, so an index of -1 fails here instead of wrapping
// to a huge unsigned value.
template <typename Table>
bool InTable(const Table& table, int index) {
    return index >= 0 && size_t(index) < table.size();
}

template <typename Table>
void GetName(const Table& table, int index, char* buffer) {
    // The whole buffer is zeroed first, so the caller's buffer must hold kNameBytes, and an index
    // outside the table reads back as an empty name.
    std::memset(buffer, 0, session::kNameBytes);
    if (InTable(table, index)) std::memcpy(buffer, table[size_t(index)].data(), session::kNameChars);
}

template <typename Table>
void SetName(Table& table, int index, const char* name) {
    if (!InTable(table, index)) return;
    auto& slot = table[size_t(index)];
    // Zeroing the slot first means any bytes past what strncpy copies are zero, so a short name
    // never keeps a tail from the name it replaces.
    slot.fill(0);
    std::strncpy(slot.data(), name, session::kNameChars);
}

template <typename Gangs>
bool Copy(uint8_t* to, const Gangs& from, int count) {
    // The count is clamped to 0..array size, so a negative count copies nothing and an oversized
    // one copies only the array. The result is always true, so it can follow the strip test after
    // &&.
    std::memcpy(to, from.data(), size_t(std::clamp(count, 0, int(from.size()))));
    return true;
}

template <typename Gangs>
bool Copy(Gangs& to, const uint8_t* from, int count) {
    std::memcpy(to.data(), from, size_t(std::clamp(count, 0, int(to.size()))));
    return true;
}

// The left member of each stereo pair of inputs holds the pair's gangs.
bool HasInputGangs(int input) { return input >= 0 && input % 2 == 0 && input < int(session::kSlots); }

}  // namespace

void SessionNames::GetInputName(int input, char* buffer) { GetName(inputNames, input, buffer); }
void SessionNames::SetInputName(int input, const char* name) { SetName(inputNames, input, name); }
void SessionNames::GetPipeName(int pipe, char* buffer) { GetName(pipeNames, pipe, buffer); }
void SessionNames::SetPipeName(int pipe, const char* name) { SetName(pipeNames, pipe, name); }
void SessionNames::GetBusName(int bus, char* buffer) { GetName(busNames, bus, buffer); }
void SessionNames::SetBusName(int bus, const char* name) { SetName(busNames, bus, name); }

bool SessionNames::SaveInputGangs(int input, uint8_t* destination, int count) {
    // Only even inputs have gangs. Input 3 returns false and copies nothing; input 2 copies
    // inputGangs[2].
    return HasInputGangs(input) && Copy(destination, inputGangs[size_t(input)], count);
}
bool SessionNames::LoadInputGangs(int input, const uint8_t* source, int count) {
    return HasInputGangs(input) && Copy(inputGangs[size_t(input)], source, count);
}
bool SessionNames::SavePlaybackGangs(int strip, uint8_t* destination, int count) {
    // Only strip 0, the left playback strip, has gangs; any other strip returns false.
    return strip == 0 && Copy(destination, playbackGangs, count);
}
bool SessionNames::LoadPlaybackGangs(int strip, const uint8_t* source, int count) {
    return strip == 0 && Copy(playbackGangs, source, count);
}
bool SessionNames::SaveMasterGangs(uint8_t* destination, int count) {
    return Copy(destination, masterGangs, count);
}
bool SessionNames::LoadMasterGangs(const uint8_t* source, int count) {
    return Copy(masterGangs, source, count);
}

void SessionNames::SelectBus(uint16_t bus) {
    // A bus number at or past busCount is ignored, leaving the displayed bus unchanged.
    if (bus < busCount) displayedBus = bus;
}

}  // namespace coralctl
