// Undo and redo of the desk's changes to the mix. The history listens to
// the mixer model and keeps, step by step, what the desk and the session
// routines changed: cells, names, gangs and nominal levels. A step is one
// gesture (a drag from press to release, a click, a wheel movement, a
// session load, which the model announces value by value): every change made while a gesture is open joins it, each
// value once, with the value it replaced first and the value it got last.
//
// Not kept: changes outside a gesture, values read back from the interface,
// changes from remote clients or the refresh, the bus switch, the clock,
// the interface flags and the solo count. Undo and redo write through the
// model with the History origin, so their writes are announced to every
// view and client and are not kept again. The history is cleared when the
// interface comes back after an offline spell.
//
// Plain C++ over the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/mixer/mixermodel.h"
#include "console/sessions/sessionrecord.h"

namespace mixer {

class History {
public:
    // The most steps kept; the oldest goes first.
    static constexpr size_t kMaxSteps = 500;

    // One value a step changed, with what it was before and after.
    struct Entry {
        Change::Kind kind = Change::Kind::Cell;  // Cell, Name, Gang, InputNominal, OutputNominal
        Cell cell{};
        NameKind nameKind = NameKind::Input;
        GangOwner gangOwner = GangOwner::Input;
        int index = 0;
        int pair = 0;
        bool hadBefore = false;  // false: what it replaced was never known
        int32_t before = 0;
        int32_t after = 0;
        std::string beforeName;
        std::string afterName;

        bool SameTarget(const Entry& other) const;
        bool Unchanged() const;
    };
    using Step = std::vector<Entry>;

    explicit History(MixerModel& model);
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Changes made between these join one step. Gestures nest: the step
    // closes with the outermost. A gesture that changed nothing adds no step.
    void BeginGesture();
    void EndGesture();
    bool GestureOpen() const { return depth > 0; }

    bool CanUndo() const { return !undoSteps.empty(); }
    bool CanRedo() const { return !redoSteps.empty(); }
    size_t UndoCount() const { return undoSteps.size(); }
    size_t RedoCount() const { return redoSteps.size(); }
    // Writes back what the last step replaced; false, with nothing sent,
    // when there is no step or the interface is offline.
    bool Undo();
    // Writes again what the last step undone had set.
    bool Redo();
    void Clear();

private:
    void Heard(const Change& change);
    void Add(const Entry& entry, Step& step);
    void PushStep(Step step);
    void Apply(const Entry& entry, bool forward);
    bool PairMutePartner(const Step& step, const Entry& entry) const;

    MixerModel& model;
    Subscription subscription;
    int depth = 0;
    Step open;
    std::deque<Step> undoSteps;
    std::vector<Step> redoSteps;
};

}  // namespace mixer
