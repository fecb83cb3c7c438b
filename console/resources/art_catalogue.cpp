/*
 * Builds the list of artwork entries once. For each desk model it adds a background, a tab strip,
 * pipe captions and bus captions, each named and sized from that model's layout, followed by the
 * fixed control bitmaps of kControls. Each entry pairs a name, width, height and frame count with
 * a painter that takes no arguments; the templates below bind a desk accessor into such a painter.
 * The list lives in a function-local static, so the first call of catalogue builds it and every
 * later call returns the same span.
 */
#include "console/resources/art_catalogue.h"

#include "console/resources/art_draw.h"
#include "console/resources/art_layout.h"

#include <deque>
#include <string>
#include <vector>

namespace art {
namespace {

using Desk = const DeskModel& (*)();

// The accessor is a template argument because a plain function pointer cannot carry the desk it
// paints.
template <Desk desk>
QImage backgroundOf() { return drawBackground(desk()); }
template <Desk desk>
QImage tabsOf() { return drawTabStrip(desk()); }
template <Desk desk>
QImage pipesOf() { return drawPipeCaptions(desk()); }
template <Desk desk>
QImage bussesOf() { return drawBusCaptions(desk()); }

QImage meterOn() { return drawPeakMeter(true); }
QImage meterOff() { return drawPeakMeter(false); }
QImage tinyOn() { return drawTinyMeter(true); }
QImage tinyOff() { return drawTinyMeter(false); }
QImage midiOn() { return drawMidiLamp(true); }
QImage midiOff() { return drawMidiLamp(false); }
QImage soloOn() { return drawSoloLamp(true); }
QImage soloOff() { return drawSoloLamp(false); }

// A strip's height is its frames stacked vertically: the knob's 1638 is 39 frames of 42, and a
// button's 57 is three frames of 19.
constexpr Artwork kControls[] = {
    {"faderbackground", 26, 212, 1, drawFaderTrack},
    {"faderthumb", 26, 20, 1, drawFaderThumb},
    {"velkknob", 42, 1638, 39, drawKnobStrip},
    {"velkmutebutton", 46, 57, 3, drawMuteButton},
    {"velksolobutton", 46, 57, 3, drawSoloButton},
    {"velkgangbutton", 46, 57, 3, drawGangButton},
    {"velksettingsbutton", 70, 72, 3, drawSettingsButton},
    {"velkloadbutton", 70, 72, 3, drawLoadButton},
    {"velksavebutton", 70, 72, 3, drawSaveButton},
    {"velkmeter-on", 10, 192, 1, meterOn},
    {"velkmeter-off", 10, 192, 1, meterOff},
    {"tinymeter-on", 7, 24, 1, tinyOn},
    {"tinymeter-off", 7, 24, 1, tinyOff},
    {"tinymeterbackground", 14, 24, 1, drawTinyMeterBackground},
    {"midion", 10, 10, 1, midiOn},
    {"midioff", 10, 10, 1, midiOff},
    {"soloon", 10, 10, 1, soloOn},
    {"solooff", 10, 10, 1, soloOff},
};

// The desk bitmaps take their names and sizes from the desk's window
// layout, so a change there moves the artwork with it.
class Catalogue {
public:
    Catalogue() {
        // Entries come grouped by kind: every desk's background before any tab strip, and likewise
        // for each later kind.
        for (const auto& d : kDesks) add(d.desk().layout.background, wholeDesk(d.desk()), d.background);
        for (const auto& d : kDesks) add(d.desk().layout.tabsBitmap, tabBar(d.desk()), d.tabs);
        for (const auto& d : kDesks) add(d.desk().layout.pipesBitmap, captions(d.desk()), d.pipes);
        for (const auto& d : kDesks) add(d.desk().layout.bussesBitmap, captions(d.desk()), d.busses);
        entries_.insert(entries_.end(), std::begin(kControls), std::end(kControls));
    }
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

    static Size wholeDesk(const DeskModel& m) { return {m.layout.clientWidth, kClientHeight, 1}; }
    // Example: with a tabCount of 6 the strip is 43*6 = 258 high, in 6 frames.
    static Size tabBar(const DeskModel& m) {
        return {m.layout.tabBarWidth, kTabBarHeight * m.layout.tabCount, m.layout.tabCount};
    }
    // One caption frame per bus pair, as many as the tab bar has tabs.
    static Size captions(const DeskModel& m) {
        return {kCaptionWidth, kCaptionHeight * m.layout.tabCount, m.layout.tabCount};
    }

    void add(const char* layoutName, Size size, QImage (*draw)()) {
        names_.push_back(resourceName(layoutName));
        entries_.push_back({names_.back().c_str(), size.width, size.height, size.frames, draw});
    }

    // entries_ holds pointers into these strings. A deque does not move its elements when another
    // is appended, where a vector could.
    std::deque<std::string> names_;  // a deque keeps every name where it is
    std::vector<Artwork> entries_;
};

}  // namespace

std::span<const Artwork> catalogue() {
    static const Catalogue all;
    return all.entries();
}

}  // namespace art
