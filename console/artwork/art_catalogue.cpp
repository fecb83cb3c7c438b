/*
 * Builds the console's table of bitmaps once, giving each one a name, a size, a frame count and a
 * painter. The desk entries take their names from each desk model's layout through resourceName,
 * and the catalogue keeps those strings. The control entries take their sizes from sharedControls,
 * and the fixed-size entries are copied from a constant table. catalogue() returns a span over a
 * function-local static, and scaledName gives a bitmap's name at each scale.
 */
#include "console/artwork/art_catalogue.h"

#include "console/artwork/art_draw.h"
#include "console/artwork/art_layout.h"

#include <deque>
#include <string>
#include <vector>

namespace art {
namespace {

using Desk = const DeskModel& (*)();

// A template binds the desk accessor at compile time, which turns each painter into the plain
// QImage (*)() that Artwork::draw needs; a capturing lambda could not convert to that pointer.
template <Desk desk>
QImage backgroundOf() { return drawBackground(desk()); }
template <Desk desk>
QImage tabsOf() { return drawTabStrip(desk()); }
template <Desk desk>
QImage pipesOf() { return drawPipeCaptions(desk()); }
template <Desk desk>
QImage bussesOf() { return drawBusCaptions(desk()); }

// These wrappers fix the bool argument for the same reason: the draw field takes no arguments.
QImage meterOn() { return drawPeakMeter(true); }
QImage meterOff() { return drawPeakMeter(false); }
QImage tinyOn() { return drawTinyMeter(true); }
QImage tinyOff() { return drawTinyMeter(false); }
QImage midiOn() { return drawMidiLamp(true); }
QImage midiOff() { return drawMidiLamp(false); }
QImage soloOn() { return drawSoloLamp(true); }
QImage soloOff() { return drawSoloLamp(false); }

// Bitmaps of the controls' own sizes.
constexpr Artwork kOwnSizeControls[] = {
    {"velkmeter-on", kPeakMeterWidth, kPeakMeterHeight, 1, meterOn},
    {"velkmeter-off", kPeakMeterWidth, kPeakMeterHeight, 1, meterOff},
    {"tinymeter-on", 7, 24, 1, tinyOn},
    {"tinymeter-off", 7, 24, 1, tinyOff},
    {"tinymeterbackground", kTinyMeterWidth, kTinyMeterHeight, 1, drawTinyMeterBackground},
    {"midion", kLampSize, kLampSize, 1, midiOn},
    {"midioff", kLampSize, kLampSize, 1, midiOff},
    {"soloon", kLampSize, kLampSize, 1, soloOn},
    {"solooff", kLampSize, kLampSize, 1, soloOff},
    {"velklogo", 100, 65, 1, drawMakerLogo},
};

// The desk bitmaps take their names and sizes from the desk's window
// layout, so a change there moves the artwork with it.
class Catalogue {
public:
    // The order of these calls sets the order of the entries: every desk's background, then tabs,
    // pipe captions and bus captions, then the record controls, and last the own-size table.
    Catalogue() {
        for (const auto& d : kDesks) add(d.desk().layout.background, wholeDesk(d.desk()), d.background);
        for (const auto& d : kDesks) add(d.desk().layout.tabsBitmap, tabBar(d.desk()), d.tabs);
        for (const auto& d : kDesks) add(d.desk().layout.pipesBitmap, captions(d.desk()), d.pipes);
        for (const auto& d : kDesks) add(d.desk().layout.bussesBitmap, captions(d.desk()), d.busses);
        addRecordControls();
        entries_.insert(entries_.end(), std::begin(kOwnSizeControls), std::end(kOwnSizeControls));
    }
    // The span points into entries_ and stays valid because nothing is added after the constructor
    // has run.
    std::span<const Artwork> entries() const { return entries_; }

private:
    struct Size {
        int width, height, frames;
    };
    struct DeskPainters {
        Desk desk;
        QImage (*background)();
        QImage (*tabs)();
        QImage (*pipes)();
        QImage (*busses)();
    };
    static constexpr DeskPainters kDesks[] = {
        {cb8Desk, backgroundOf<cb8Desk>, tabsOf<cb8Desk>, pipesOf<cb8Desk>, bussesOf<cb8Desk>},
        {cb12Desk, backgroundOf<cb12Desk>, tabsOf<cb12Desk>, pipesOf<cb12Desk>, bussesOf<cb12Desk>},
    };

    // Only the width differs between desks; every desk background has the same height,
    // kClientHeight.
    static Size wholeDesk(const DeskModel& m) { return {m.layout.clientWidth, kClientHeight, 1}; }
    // Frames are stacked one per tab. For example, 4 tabs give 4 frames and a height of 4 *
    // kTabBarHeight.
    static Size tabBar(const DeskModel& m) {
        return {m.layout.tabBarWidth, kTabBarHeight * m.layout.tabCount, m.layout.tabCount};
    }
    // One caption frame per bus pair, as many as the tab bar has tabs.
    static Size captions(const DeskModel& m) {
        return {kCaptionWidth, kCaptionHeight * m.layout.tabCount, m.layout.tabCount};
    }

    // Bitmaps whose frames are the size of a control in the model record
    // (the thumb only takes the fader's width).
    void addRecordControls() {
        const ModelInfo& c = sharedControls();
        addControl("faderbackground", c.fader, 1, drawFaderTrack);
        // The thumb height of 20 is fixed to match the fader painter's kThumbHeight, not the
        // control's height.
        entries_.push_back({"faderthumb", c.fader.width, 20, 1, drawFaderThumb});
        // The pan knob strip holds 39 frames, each the size of the panKnob control.
        addControl("velkknob", c.panKnob, 39, drawKnobStrip);
        addControl("velkmutebutton", c.muteButton, 3, drawMuteButton);
        addControl("velksolobutton", c.soloButton, 3, drawSoloButton);
        addControl("velkgangbutton", c.gangButton, 3, drawGangButton);
        addControl("velksettingsbutton", c.commandButtons, 3, drawSettingsButton);
        addControl("velkloadbutton", c.commandButtons, 3, drawLoadButton);
        addControl("velksavebutton", c.commandButtons, 3, drawSaveButton);
    }

    // The height is the control's height times the frame count, so a 3-frame button is three
    // controls high.
    void addControl(const char* name, const ModelRect& control, int frames, QImage (*draw)()) {
        entries_.push_back({name, control.width, control.height * frames, frames, draw});
    }

    // The entry stores only c_str() of the string kept in names_, so names_ must outlive entries_.
    void add(const char* layoutName, Size size, QImage (*draw)()) {
        names_.push_back(resourceName(layoutName));
        entries_.push_back({names_.back().c_str(), size.width, size.height, size.frames, draw});
    }

    // push_back on a deque never moves the existing elements. A vector could reallocate and leave
    // earlier c_str() pointers dangling.
    std::deque<std::string> names_;  // a deque keeps every name where it is
    std::vector<Artwork> entries_;
};

}  // namespace

// For example, ("faderthumb", 2) gives "faderthumb@2x", while scale 1 returns the name unchanged.
std::string scaledName(const char* name, int scale) {
    return scale == 1 ? std::string(name) : std::string(name) + "@" + std::to_string(scale) + "x";
}

std::span<const Artwork> catalogue() {
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe. Every later call returns a span over the same entries.
    static const Catalogue all;
    return all.entries();
}

}  // namespace art
