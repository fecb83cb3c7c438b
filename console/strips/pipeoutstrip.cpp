#include "console/strips/pipeoutstrip.h"

#include "console/controls/aliasreadout.h"
#include "console/controls/captionlabel.h"
#include "console/controls/consolehost.h"
#include "console/shell/modelinfo.h"
#include "console/shell/modeltable.h"
#include "console/strips/bindings.h"

namespace {

// The playback fader stands 9 pixels further left in its strip than an
// input fader, where the input strip has its meter.
constexpr int kFaderShift = 9;
// The label sits where the input strips have their pan knobs.
constexpr int kLabelTop = 182;

}  // namespace

bool CPipeOutStrip::CreateControls(QWidget* owner, IConsoleHost& host, ConsoleNames& n, int x,
                                   CVelk1394* d, bool fixed, uint16_t pipe, const uint8_t*) {
    const ModelInfo& model = host.Model();
    channel = pipe;
    fixedPipe = fixed;
    displayedBus = 0;
    names = &n;
    // The playback pair is ganged whatever the model's gang width says.
    const bool leftOfPair = pipe % 2 == 0;
    CreateCommonControls(owner, host, x, d, leftOfPair);

    pairLabel = new CPipeLabel(owner);
    pairLabel->move(x, pairLabel->y());
    pairLabel->SetFrameIndex(pipe / 2);
    // Both strips put their caption at the same fixed place over the pair.
    const ModelLayout& layout = LayoutForModel(host.ModelCode());
    if (layout.pipesBitmap) {
        pairLabel->LoadSource(layout.pipesBitmap);
        pairLabel->move(layout.pipeLabelLeft, pairLabel->y());
    }

    const uint16_t busIndex = fixedPipe ? 0 : pipe;
    fader = new TPipeOutFader(owner, host, faderReadout);
    fader->move(fader->x() + x - kFaderShift, fader->y());
    fader->pipeIndex = pipe;
    fader->device = device;
    fader->busIndex = busIndex;
    fader->UpdateFromDriver();

    mute = new TPipeOutMute(owner, host);
    strips::ShiftInto(*mute, x);
    mute->pipeIndex = pipe;
    mute->device = device;
    mute->busIndex = busIndex;
    mute->UpdateFromDriver();
    mute->HookChangesToDriver();

    if (leftOfPair) CreateGangButton(owner, host, x);

    label = strips::MakeChannelLabel(owner, model, x + model.channelLabel.left, kLabelTop,
                                     strips::kLabelWidth);
    strips::ShowNameSlot(*label, strips::NameSlot(names->pipeNames, pipe));
    label->clickHandler = [this](void*, char*) { EditPipeName(); };
    return true;
}

void CPipeOutStrip::SetDisplayedBus(uint16_t bus) {
    if (!fader) return;  // a slot the model does not use
    KeepGangState();
    displayedBus = bus;
    if (!fixedPipe) {
        channel = bus;
        mute->pipeIndex = bus;
        fader->pipeIndex = bus;
    }
    mute->busIndex = bus;
    mute->UpdateFromDriver();
    fader->busIndex = bus;
    fader->UpdateFromDriver();
    pairLabel->SetFrameIndex(bus / 2);
    ShowGangState(bus);
    // A fixed strip keeps its own pipe's name; the others take the new pipe's.
    strips::ShowNameSlot(*label, strips::NameSlot(names->pipeNames, channel));
}

void CPipeOutStrip::EditPipeName() {
    if (label) strips::EditLabel(*label, true);
}

CBmpFader* CPipeOutStrip::StripFader() const { return fader; }
TMute* CPipeOutStrip::StripMute() const { return mute; }
