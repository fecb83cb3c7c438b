/*
 * Builds the two model records from one shared strip geometry and keeps the per-model-code window
 * layouts. It answers three lookups: a record by name, a layout by code, and whether a code is
 * known. BusTitle and PairTitle build the bus names the user sees, and both number the busses
 * through BusKind. The records and layouts are static tables, so the pointers and references
 * handed out stay valid for the program's whole life.
 */
#include "console/model/modeltable.h"

#include <cstring>
#include <utility>

#include "device/wire.h"

namespace {

// Both models share the strip geometry; they differ in counts, in the
// command-button column and in their names.
template <size_t N>
constexpr ModelInfo MakeModel(const char (&name)[N], int32_t analog, int32_t digital,
                              int32_t commandLeft) {
    // N counts the string literal's terminating zero, so the name and its zero must fit in the
    // 20-byte field.
    static_assert(N <= sizeof(ModelInfo::name));
    ModelInfo m{};
    // Copying all N bytes copies the terminator too, and m{} has zeroed the rest, so FindModel's
    // strcmp sees a whole string.
    for (size_t i = 0; i < N; ++i) m.name[i] = name[i];
    m.analogInputs = analog;
    m.analogOutputs = analog;
    m.digitalInputs = digital;
    m.digitalOutputs = digital;
    // Every analog and digital channel gets an input strip and a bus. For example, analog 8 and
    // digital 2 give 10 strips and 10 busses, while 12 and 0 give 12 of each.
    m.inputStripCount = analog + digital;
    m.busCount = analog + digital;
    m.perPipeStrips = 0;
    m.pipeStripPan = 1;
    m.muteButton = {19, 14, 214, 46};
    m.gangButton = {19, 42, 489, 46};
    m.fader = {212, 33, 242, 26};
    m.panKnob = {42, 16, 130, 42};
    m.faderReadout = {15, 40, 467, 13};
    m.panReadout = {15, 17, 176, 40};
    m.commandButtons = {24, commandLeft, 52, 70};
    m.soloButton = {19, 14, 193, 46};
    m.stripPitch = 54;
    m.peakMeter = {16, 253};
    m.masterOffset = 0;
    m.inputGap = 0;
    m.channelLabel = {30, 16, 87, 0x101010};
    m.busPairMute = 0;
    m.masterMeterSpacing = 54;
    return m;
}

// Searched in order by modelCode, and the first entry with a matching code wins.
const ModelLayout kLayouts[] = {
    {wire::kModelCodeCB8, "CB8background", 785, 777, 760, 5, "cb8tabs",
     {124, 271, 418, 565, 712, 0}, 656, "cb8pipes", "cb8busses", 551, 659},
    {wire::kModelCodeCB12, "cb12background", 893, 885, 876, 6, "cb12tabs",
     {124, 268, 412, 556, 700, 850}, 764, "cb12pipes", "cb12busses", 659, 767},
};

// What an unknown model code gets: the 8-channel tab bar and the design
// sizes, nothing else.
const ModelLayout kUnknownLayout = {0, nullptr, 785, 777, 760, 5, "cb8tabs",
                                    {124, 271, 418, 565, 712, 0}, 0, nullptr, nullptr, 551, 659};

}  // namespace

const std::array<ModelInfo, 2> modelTable = {
    MakeModel(wire::kModelNameCB8, 8, 2, 572),
    MakeModel(wire::kModelNameCB12, 12, 0, 680),
};

// Returns a pointer into the static modelTable, so the caller never owns or frees it; a null name
// gives null without comparing anything.
const ModelInfo* FindModel(const char* modelName) {
    if (!modelName) return nullptr;
    for (const ModelInfo& m : modelTable)
        if (std::strcmp(m.name, modelName) == 0) return &m;
    return nullptr;
}

// Never fails: any code not in kLayouts gets kUnknownLayout, whose background, pipesBitmap and
// bussesBitmap are null.
const ModelLayout& LayoutForModel(uint32_t modelCode) {
    for (const ModelLayout& l : kLayouts)
        if (l.modelCode == modelCode) return l;
    return kUnknownLayout;
}

bool IsKnownModelCode(uint32_t modelCode) {
    for (const ModelLayout& l : kLayouts)
        if (l.modelCode == modelCode) return true;
    return false;
}

namespace {

// The kind's word and the number counted from 1 within the kind.
std::pair<const char*, int> BusKind(const ModelInfo& model, int bus) {
    // Busses below analogOutputs are analog, and the digital ones count again from 1. With
    // analogOutputs 8, bus 3 gives ("Analog", 4) and bus 8 gives ("Digital", 1).
    const bool analog = bus < model.analogOutputs;
    return {analog ? "Analog" : "Digital", analog ? bus + 1 : bus - model.analogOutputs + 1};
}

}  // namespace

std::string BusTitle(const ModelInfo& model, int bus, const char* word) {
    const auto [kind, number] = BusKind(model, bus);
    return std::string(kind) + ' ' + word + ' ' + std::to_string(number);
}

std::string PairTitle(const ModelInfo& model, int pair, const char* word) {
    // A pair is named after its even bus. With analogOutputs 8, pair 4 is bus 8, which reads
    // "Digital Out 1-2".
    const auto [kind, first] = BusKind(model, 2 * pair);
    return std::string(kind) + ' ' + word + ' ' + std::to_string(first) + '-' + std::to_string(first + 1);
}
