/*
 * Builds the two desks the artwork knows from the model table and the per-model window layout,
 * then turns their records into the boxes, left edges and names that the background art is drawn
 * against. Each desk is built once, on first use, through a function-local static. A model name or
 * code the table does not know ends the program. The box functions copy the record's rectangles
 * into Box values and apply the console's own shifts. Callers then place strip-relative boxes in
 * the window with Box::at and the strip's left edge, such as i * stripPitch or playbackLeft.
 */
#include "console/artwork/art_layout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "device/wire.h"

namespace art {
namespace {

// A desk is known to the console by the name the interface reports (its
// record) and by its model code (its window layout).
DeskModel deskFor(const char* modelName, uint32_t modelCode) {
    // The name lookup and the code check must both succeed. Any failure prints to stderr and
    // aborts, so every caller of cb8Desk or cb12Desk always gets both a record and a layout.
    const ModelInfo* info = FindModel(modelName);
    if (!info || !IsKnownModelCode(modelCode)) {
        std::fprintf(stderr, "artwork: the console has no desk %s (code 0x%X)\n", modelName, modelCode);
        std::abort();
    }
    return DeskModel{*info, LayoutForModel(modelCode)};
}

}  // namespace

// A plain field copy into Box's left, top, width, height order; any move the console applies is
// added afterwards with Box::shifted.
Box boxOf(const ModelRect& r) { return Box{r.left, r.top, r.width, r.height}; }

const DeskModel& cb8Desk() {
    // Initialised on the first call and kept for the rest of the run. DeskModel holds references,
    // so it points straight into what FindModel and LayoutForModel return.
    static const DeskModel model = deskFor(wire::kModelNameCB8, wire::kModelCodeCB8);
    return model;
}

const DeskModel& cb12Desk() {
    static const DeskModel model = deskFor(wire::kModelNameCB12, wire::kModelCodeCB12);
    return model;
}

const ModelInfo& sharedControls() { return cb8Desk().info; }

// Compares width and height only, so the same control may sit at different places on the two
// desks. Label, readout and meter rectangles are not compared.
bool desksShareControlSizes() {
    const ModelInfo& a = cb8Desk().info;
    const ModelInfo& b = cb12Desk().info;
    const auto same = [](const ModelRect& x, const ModelRect& y) {
        return x.width == y.width && x.height == y.height;
    };
    return same(a.fader, b.fader) && same(a.panKnob, b.panKnob) && same(a.muteButton, b.muteButton) &&
           same(a.soloButton, b.soloButton) && same(a.gangButton, b.gangButton) &&
           same(a.commandButtons, b.commandButtons);
}

int playbackLeft(const DeskModel& model) {
    // Worked example: with 8 input strips, a pitch of 50 and an inputGap of 20, the first playback
    // strip starts at 420.
    return model.info.inputStripCount * model.info.stripPitch + model.info.inputGap;
}

int masterLeft(const DeskModel& model) {
    // Continuing that example, the master section starts at 420 + 100 + masterOffset.
    return playbackLeft(model) + 2 * model.info.stripPitch + model.info.masterOffset;
}

// The label and meter keep only the record's position; their widths, and the meter's height, come
// from the desk constants. The fader readout is moved by kReadoutShift, which is the negated desk
// value.
InputStripBoxes inputStripBoxes(const DeskModel& model) {
    const ModelInfo& m = model.info;
    const ModelLabelGeometry& l = m.channelLabel;
    return InputStripBoxes{
        Box{l.left, l.top, kLabelWidth, l.height},
        boxOf(m.panKnob),
        boxOf(m.panReadout),
        boxOf(m.soloButton),
        boxOf(m.muteButton),
        boxOf(m.fader),
        Box{m.peakMeter.left, m.peakMeter.top, kPeakMeterWidth, kPeakMeterHeight},
        boxOf(m.faderReadout).shifted(kReadoutShift),
        boxOf(m.gangButton),
    };
}

PlaybackStripBoxes playbackStripBoxes(const DeskModel& model) {
    const ModelInfo& m = model.info;
    const ModelLabelGeometry& l = m.channelLabel;
    return PlaybackStripBoxes{
        Box{l.left, kSectionLabelTop, kLabelWidth, l.height},
        boxOf(m.muteButton),
        boxOf(m.fader).shifted(kPlaybackFaderShift),
        boxOf(m.faderReadout).shifted(kReadoutShift),
        boxOf(m.gangButton),
    };
}

// The right-hand label, mute and fader are copies moved one strip pitch to the right. The right
// meter instead moves by masterMeterSpacing. The left readout uses the master shift; the right one
// uses the input shift plus the pitch.
MasterBoxes masterBoxes(const DeskModel& model) {
    const ModelInfo& m = model.info;
    const int pitch = m.stripPitch;
    const Box label{m.channelLabel.left, kSectionLabelTop, kLabelWidth, m.channelLabel.height};
    const Box meter{m.peakMeter.left, m.peakMeter.top, kPeakMeterWidth, kPeakMeterHeight};
    const Box readout = boxOf(m.faderReadout);
    MasterBoxes b{};
    b.label[0] = label;
    b.label[1] = label.shifted(pitch);
    b.mute[0] = boxOf(m.muteButton);
    b.mute[1] = b.mute[0].shifted(pitch);
    b.fader[0] = boxOf(m.fader);
    b.fader[1] = b.fader[0].shifted(pitch);
    b.meter[0] = meter;
    b.meter[1] = meter.shifted(m.masterMeterSpacing);
    b.faderReadout[0] = readout.shifted(kMasterReadoutShift);
    b.faderReadout[1] = readout.shifted(kReadoutShift + pitch);
    b.gang = boxOf(m.gangButton);
    return b;
}

// k counts down from 0 at the top. Each button has the size of the record's commandButtons rect
// and sits kCommandStep below the one before it. k is not range-checked.
QRect commandButton(const DeskModel& model, int k) {
    const Box settings = boxOf(model.info.commandButtons);
    return QRect(settings.left, settings.top + k * kCommandStep, settings.width, settings.height);
}


const char* pairGroup(const DeskModel& model, int pair) {
    return 2 * pair < model.info.analogOutputs ? "ANALOG" : "DIGITAL";
}

// Pairs count from 0, and bus 2*pair is compared with the analog output count. Example with 4
// analog outputs: pair 1 is bus 2, giving ANALOG channel 3; pair 2 is bus 4, giving DIGITAL
// channel 1.
int pairFirstChannel(const DeskModel& model, int pair) {
    const int bus = 2 * pair;
    const int analog = model.info.analogOutputs;
    return bus < analog ? bus + 1 : bus - analog + 1;
}

// Only one space is added, before the first digit. A name with no digit is returned upper-cased
// and otherwise unchanged.
QString markModel(const DeskModel& model) {
    QString text = QString::fromLatin1(model.info.name).toUpper();
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i).isDigit()) return text.insert(i, QLatin1Char(' '));
    return text;
}

// A null pointer gives an empty string. Each byte is cast to unsigned char before tolower, because
// passing a negative char value to tolower is undefined.
std::string resourceName(const char* layoutName) {
    std::string name = layoutName ? layoutName : "";
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace art
