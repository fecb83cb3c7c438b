/*
 * Builds and drives a playback strip. CreateControls makes the pair caption, the fader and mute
 * for one pipe and the channel label, plus the gang button on even pipes, then subscribes to the
 * model. SetDisplayedBus moves a non-fixed strip to the pipe numbered like the new bus, rereads
 * the fader and mute, and refreshes the caption frame, the gang state and the label's name. OnName
 * keeps the label in step with renames of the pipe held in `channel`.
 */
#include "console/strips/pipeoutstrip.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/captionlabel.h"
#include "console/controls/consolehost.h"
#include "console/model/modelinfo.h"
#include "console/model/modeltable.h"
#include "console/strips/bindings.h"

namespace {
using desk::kPlaybackFaderShift;
using desk::kSectionLabelTop;
}  // namespace

bool CPipeOutStrip::CreateControls(QWidget* owner, IConsoleHost& host,
                                   mixer::MixerModel& mixerModel, int x, bool fixed, uint16_t pipe) {
    const ModelInfo& model = host.Model();
    channel = pipe;
    fixedPipe = fixed;
    // The gang button's clicks write to pair displayedBus / 2, so this starts them on pair 0.
    displayedBus = 0;
    // The playback pair is ganged whatever the model's gang width says.
    const bool leftOfPair = pipe % 2 == 0;
    // This must come before the controls: it sets `mixer`, which Bind reads, and makes
    // faderReadout, which the fader takes.
    CreateCommonControls(owner, host, x, mixerModel, mixer::GangOwner::Playback, pipe);

    pairLabel = new CPipeLabel(owner);
    pairLabel->move(x, pairLabel->y());
    // The frame is the pipe pair, so pipe 5 shows frame 2; SetDisplayedBus changes it with the
    // bus.
    pairLabel->SetFrameIndex(pipe / 2);
    // Both strips put their caption at the same fixed place over the pair.
    const ModelLayout& layout = LayoutForModel(host.ModelCode());
    if (layout.pipesBitmap) {
        pairLabel->LoadSource(layout.pipesBitmap);
        pairLabel->move(layout.pipeLabelLeft, pairLabel->y());
    }

    // A fixed strip starts on bus 0; any other starts on the bus numbered like its pipe, so pipe 3
    // reads bus 3.
    const uint16_t busIndex = fixedPipe ? 0 : pipe;
    fader = new TPipeOutFader(owner, host, faderReadout);
    // The fader is shifted left by kPlaybackFaderShift, unlike the mute, which goes into the
    // column unshifted.
    fader->move(fader->x() + x - kPlaybackFaderShift, fader->y());
    fader->pipeIndex = pipe;
    fader->Bind(mixer);
    fader->busIndex = busIndex;
    fader->UpdateFromDriver();

    mute = new TPipeOutMute(owner, host);
    strips::ShiftInto(*mute, x);
    mute->pipeIndex = pipe;
    mute->Bind(mixer);
    mute->busIndex = busIndex;
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();

    if (leftOfPair) CreateGangButton(owner, host, x);

    label = strips::MakeChannelLabel(owner, model, x + model.channelLabel.left, kSectionLabelTop,
                                     strips::kLabelWidth);
    strips::ShowName(*label, *mixer, mixer::NameKind::Pipe, pipe);
    label->clickHandler = [this](void*, char*) { EditPipeName(); };
    FollowModel();
    return true;
}

void CPipeOutStrip::SetDisplayedBus(uint16_t bus) {
    if (!fader) return;  // a slot the model does not use
    displayedBus = bus;
    if (!fixedPipe) {
        // A non-fixed strip follows the bus: after a switch to bus 4 it controls pipe 4, and
        // `channel` makes later renames and OnName use pipe 4.
        channel = bus;
        mute->pipeIndex = bus;
        fader->pipeIndex = bus;
    }
    mute->busIndex = bus;
    mute->UpdateFromDriver();
    fader->busIndex = bus;
    fader->UpdateFromDriver();
    // The caption shows the pair of the new bus: bus 6 gives frame 3.
    pairLabel->SetFrameIndex(bus / 2);
    ShowGangState(bus);
    // A fixed strip keeps its own pipe's name; the others take the new pipe's.
    strips::ShowName(*label, *mixer, mixer::NameKind::Pipe, channel);
}

void CPipeOutStrip::EditPipeName() {
    if (label && mixer) strips::EditLabel(*label, *mixer, mixer::NameKind::Pipe, channel);
}

void CPipeOutStrip::OnName(mixer::NameKind kind, int index) {
    // Name changes of another kind, or for a pipe other than the one in `channel`, are ignored.
    if (label && kind == mixer::NameKind::Pipe && index == channel)
        strips::ShowName(*label, *mixer, kind, index);
}

CBmpFader* CPipeOutStrip::StripFader() const { return fader; }
TMute* CPipeOutStrip::StripMute() const { return mute; }
