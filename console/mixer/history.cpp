/*
 * Records changes made by the desk and the session routines as undo steps, and writes them back
 * through the model. The constructor subscribes Heard to the model. Heard turns each change it
 * keeps into an Entry and merges it into the open step. EndGesture closes the outermost gesture
 * and passes the step to PushStep, which puts it on undoSteps. Undo and Redo move a step between
 * the two stacks and write its values under the History origin, which Heard ignores, so those
 * writes are never recorded again. The open step, the nesting depth and both stacks are shared by
 * these paths, and a reconnection empties all of them.
 */
#include "console/mixer/history.h"

#include <utility>

namespace mixer {

// Two entries aim at the same value when their kinds match and so do their identity fields: a cell
// by its Cell, a name by kind and index, a gang by owner, strip and pair. The nominal kinds
// compare the index alone; the kind check keeps inputs apart from outputs.
bool History::Entry::SameTarget(const Entry& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Change::Kind::Cell: return cell == other.cell;
        case Change::Kind::Name: return nameKind == other.nameKind && index == other.index;
        case Change::Kind::Gang:
            return gangOwner == other.gangOwner && index == other.index && pair == other.pair;
        default: return index == other.index;
    }
}

// An entry whose first value was never known is always kept: undoing it writes nothing, but
// redoing it still writes its last value.
bool History::Entry::Unchanged() const {
    if (kind == Change::Kind::Name) return beforeName == afterName;
    return hadBefore && before == after;
}

History::History(MixerModel& m) : model(m) {
    subscription = model.Subscribe([this](const Change& change) { Heard(change); });
}

void History::Heard(const Change& change) {
    if (change.kind == Change::Kind::Connection) {
        // Back after an offline spell: the interface may have been changed
        // meanwhile, so what the steps would put back is no longer known.
        if (change.value == 1) Clear();
        return;
    }
    // Writes made by undo, redo and the refresh carry other origins, so none of them is kept.
    if (change.origin != Origin::Desk && change.origin != Origin::Session) return;
    // Read-backs only show what the interface already holds, and changes outside a gesture have no
    // step to join.
    if (change.readBack || depth == 0) return;
    Entry entry;
    entry.kind = change.kind;
    switch (change.kind) {
        case Change::Kind::Cell:
            entry.cell = change.cell;
            entry.hadBefore = change.hadPrevious;
            entry.before = change.previous;
            entry.after = change.value;
            break;
        case Change::Kind::Name:
            entry.nameKind = change.nameKind;
            entry.index = change.index;
            entry.hadBefore = true;
            entry.beforeName = change.previousName;
            // The model announces a rename after storing it, so the name read here is already the
            // new one.
            entry.afterName = model.Name(change.nameKind, change.index);
            break;
        case Change::Kind::Gang:
            entry.gangOwner = change.gangOwner;
            entry.index = change.index;
            entry.pair = change.pair;
            entry.hadBefore = true;
            // The model announces a gang only when its engaged state flips, so the state before is
            // the opposite of the new one: value 1 gives before 0.
            entry.before = change.value != 0 ? 0 : 1;
            entry.after = change.value;
            break;
        case Change::Kind::InputNominal:
        case Change::Kind::OutputNominal:
            entry.index = change.index;
            entry.hadBefore = change.hadPrevious;
            entry.before = change.previous;
            entry.after = change.value;
            break;
        default: return;  // flags, clock, bus switch, solo count, session name
    }
    Add(entry, open);
}

void History::Add(const Entry& entry, Step& step) {
    // One entry per target: a drag from -10 through -5 to -3 ends as a single entry with before
    // -10 and after -3.
    for (Entry& kept : step)
        if (kept.SameTarget(entry)) {
            // The first value replaced stays; the last one set wins.
            kept.after = entry.after;
            kept.afterName = entry.afterName;
            return;
        }
    step.push_back(entry);
}

void History::BeginGesture() { ++depth; }

void History::EndGesture() {
    if (depth == 0) return;
    // Only the outermost end closes the step. An end with no open gesture is ignored, so depth
    // never goes negative.
    if (--depth > 0) return;
    Step step = std::move(open);
    open.clear();
    PushStep(std::move(step));
}

void History::PushStep(Step step) {
    // An entry that ended where it began is dropped, so a drag released at its start adds no step.
    std::erase_if(step, [](const Entry& e) { return e.Unchanged(); });
    if (step.empty()) return;
    undoSteps.push_back(std::move(step));
    // Past kMaxSteps the oldest step is dropped from the front.
    if (undoSteps.size() > kMaxSteps) undoSteps.pop_front();
    // A new step makes the undone steps unreachable, so redo is emptied.
    redoSteps.clear();
}

void History::Clear() {
    undoSteps.clear();
    redoSteps.clear();
    open.clear();
}

// On a model that mutes busses by pairs, a write of the even bus's mute
// sets the odd one too: the odd one is not written again.
bool History::PairMutePartner(const Step& step, const Entry& entry) const {
    // Only an odd bus mute on a pair-muting model can be skipped, and only when the even bus's
    // mute is in the same step. Writing the even mute sends the odd one the same value.
    if (entry.kind != Change::Kind::Cell || entry.cell.param != Param::BusMute ||
        model.Model().busPairMute == 0 || entry.cell.channel % 2 == 0)
        return false;
    const Cell even{Param::BusMute, uint16_t(entry.cell.channel - 1), 0};
    for (const Entry& e : step)
        if (e.kind == Change::Kind::Cell && e.cell == even) return true;
    return false;
}

void History::Apply(const Entry& entry, bool forward) {
    if (!forward && !entry.hadBefore) return;  // nothing known to put back
    const int32_t value = forward ? entry.after : entry.before;
    switch (entry.kind) {
        case Change::Kind::Cell: {
            model.Write(entry.cell, value);
            return;
        }
        case Change::Kind::Name:
            model.SetName(entry.nameKind, entry.index,
                          (forward ? entry.afterName : entry.beforeName).c_str());
            return;
        case Change::Kind::Gang:
            model.SetGangEngaged(entry.gangOwner, entry.index, entry.pair, value != 0);
            return;
        case Change::Kind::InputNominal: model.SetInputNominal(entry.index, value); return;
        case Change::Kind::OutputNominal: model.SetOutputNominal(entry.index, value); return;
        default: return;
    }
}


bool History::Undo() {
    // Nothing is written without an online device, so the step stays on the undo stack.
    if (undoSteps.empty() || !model.Online() || !model.Device()) return false;
    // What a gesture still open (a wheel movement) changed so far is a
    // step of its own, undone first.
    if (!open.empty()) PushStep(std::exchange(open, Step{}));
    Step step = std::move(undoSteps.back());
    undoSteps.pop_back();
    {
        MixerModel::OriginScope scope(model, Origin::History);
        // Undo writes the entries in the reverse of the order they were recorded. Redo writes them
        // in recording order.
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            if (!PairMutePartner(step, *it)) Apply(*it, false);
    }
    redoSteps.push_back(std::move(step));
    return true;
}

bool History::Redo() {
    if (redoSteps.empty() || !model.Online() || !model.Device()) return false;
    Step step = std::move(redoSteps.back());
    redoSteps.pop_back();
    {
        MixerModel::OriginScope scope(model, Origin::History);
        for (const Entry& entry : step)
            if (!PairMutePartner(step, entry)) Apply(entry, true);
    }
    undoSteps.push_back(std::move(step));
    return true;
}

}  // namespace mixer
